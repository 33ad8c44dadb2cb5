// Registration of the system's types and the first scene.
#include "app/SystemSetup.h"

#include "engine/core/Log.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"
#include "flow/Register.h"
#include "flow/VeltPlayerApp.h"
#include "game/Register.h"
#include "integration/Register.h"
#include "settings/Register.h"
#include "toolkit/Register.h"

void RegisterSystem(engine::Engine& engine) {
  engine::SortingLayers::Set(
      {"Default", "Background", "Table", "Cards", "CardsFlipping", "UI", "Overlay"});
  // The reading face of the pack, for any text that names no font of its own.
  engine::Text::SetDefaultFont("fonts/Andika-Regular.ttf");
  RegisterToolkitTypes();
  RegisterGameTypes();
  RegisterFlowTypes();
  RegisterIntegrationTypes();
  RegisterSettingsTypes();
  VeltPlayerApp::InstallHooks(engine.world().scenes());
}

bool SetUpSystem(engine::Engine& engine, const ProgramOptions& o) {
  RegisterSystem(engine);
  auto& scenes = engine.world().scenes();
  if (!o.scene.empty()) {
    if (!scenes.IsInBuild(o.scene)) {
      engine::Log::Error("No scene called '" + o.scene + "' in the build.");
      return false;
    }
    scenes.Load(o.scene);
  } else {
    scenes.Load(0);
  }
  return true;
}
