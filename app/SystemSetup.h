// Everything the system needs from the engine before the first frame: its types, the scene
// build list, sorting layers, the first scene.
#pragma once

#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/runtime/Engine.h"
#include "flow/BuildList.h"

// The system's types, sorting layers and scene hooks; everything but the first scene. Tests that
// drive real scenes call this, then load the scene they need.
void RegisterSystem(engine::Engine& engine);
// RegisterSystem, then asks for the first scene; false when the scene asked for on the command
// line is not in the build.
bool SetUpSystem(engine::Engine& engine, const ProgramOptions& options);
