// Registration of the account menu's types: the controller with its palette and pictures, the
// parents' gate, and the placer of the menu in the home scene.
#include "settings/Register.h"

#include "settings/MenuPlacer.h"
#include "settings/ParentsGate.h"
#include "settings/Settings.h"

void RegisterSettingsTypes() {
  engine::RegisterRecord<Tovana::Settings::Colors>("SettingsColors");
  engine::RegisterRecord<Tovana::Settings::Sprites>("SettingsSprites");
  engine::RegisterComponent<Tovana::Settings::Settings>("Settings");
  engine::RegisterComponent<Tovana::Settings::ParentsGate>("ParentsGate");
  engine::RegisterComponent<Tovana::Settings::MenuPlacer>("SettingsMenuPlacer");
}
