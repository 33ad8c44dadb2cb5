// Making the account menu's one instance.
#include "settings/MenuPlacer.h"

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "settings/Settings.h"

namespace Tovana::Settings {

void MenuPlacer::OnCreate() {
  // The web page handles accounts: the browser build has no trace of the menu.
  if (engine::Application::platform() == engine::Platform::Web) {
    engine::World::Current().Destroy(object());
    return;
  }
  // A menu already made on an earlier visit stays the one.
  if (Settings::instance || !menu) return;
  engine::World::Current().Instantiate(*menu);
}

void MenuPlacer::Reflect(engine::TypeBuilder<MenuPlacer>& t) {
  t.Field("menu", &MenuPlacer::menu).Required().Order(kExecutionOrder);
}

}  // namespace Tovana::Settings
