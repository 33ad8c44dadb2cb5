// The result screen: the winner's voice-over, a fade-in, and the home and replay buttons, each
// wobbling when the pointer enters it; the back button acts like home.
#pragma once

#include <optional>

#include "engine/core/Reflection.h"
#include "engine/ui/Widgets.h"
#include "game/Context.h"

class Final final : public Context {
 public:
  engine::Ref<engine::Button> buttonHome;
  engine::Ref<engine::Button> buttonReplay;

  void OnCreate() override;
  void OnFirstFrame() override;
  void HomeButtonOnClickHandler();
  void ReplayButtonOnClickHandler();
  void AndroidBackButtonDown() override { HomeButtonOnClickHandler(); }
  void HomeButtonHover();
  void ReplayButtonHover();

  static void Reflect(engine::TypeBuilder<Final>& t);

 private:
  // Known from the first frame on; a pointer resting on the button can enter it before that.
  std::optional<engine::Vec3> initialButtonHomePos;
};
