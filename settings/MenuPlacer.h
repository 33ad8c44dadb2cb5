// Puts the account menu into the home scene: makes one instance of the menu's template the first
// time the home scene starts (the menu then stays across scene loads). It runs before the
// integration host, so the menu's controller has subscribed to the REST client's INIT before
// the host publishes it.
#pragma once

#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace Tovana::Settings {

class MenuPlacer final : public engine::Component {
 public:
  static constexpr int kExecutionOrder = -200;

  std::shared_ptr<engine::Prefab> menu;

  void OnCreate() override;
  static void Reflect(engine::TypeBuilder<MenuPlacer>& t);
};

}  // namespace Tovana::Settings
