// The widgets in one include: canvas, rectangles and canvas groups, images and texts, buttons,
// input fields and event triggers.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
