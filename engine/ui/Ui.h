// The user-interface module in one include: widgets under a canvas, 2D colliders and taps, the
// pointer dispatch, widget tweens, and the registration of the types.
#pragma once

#include "engine/ui/Collider.h"
#include "engine/ui/PointerDispatch.h"
#include "engine/ui/UiTweens.h"
#include "engine/ui/Widgets.h"

namespace engine {

// Registers every component type of the module by name with its content-file fields (Canvas,
// UIRect, CanvasGroup, Image, Text, Button, InputField, EventTrigger with its EventTriggerEntry
// records, BoxCollider2D), and the asset loader of fonts (.ttf files) when none is registered
// yet. Harmless to call again.
void RegisterUiTypes();

}  // namespace engine
