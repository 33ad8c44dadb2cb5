// Makes its object pop in every time it is shown: the scale jumps to a little less than normal
// and springs to normal with a slight overshoot, optionally after a pause in which the object
// is invisible. Runs in real time, whatever the game's time scale.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Ease.h"

class PopInOnShow final : public engine::Component {
 public:
  static constexpr engine::Ease ease = engine::Ease::OutBack;

  // Fraction of the normal scale the pop-in starts from.
  float startScale = 0.9f;
  float duration = 0.25f;  // seconds of real time
  // Pause before the pop-in, in seconds of real time; the object is at scale zero meanwhile.
  float preDelay = 0;

  void OnShow() override;
  // Stops the pop-in where it is, also tweens that other code started on this transform.
  void OnHide() override;

  static void Reflect(engine::TypeBuilder<PopInOnShow>& t);

 private:
  engine::Routine PopInAfter(float seconds);
  void PopIn();

  // The object's normal scale, remembered at its first show.
  std::optional<engine::Vec3> initialLocalScale;
  engine::RoutineHandle delay_;
};

// Registers PopInOnShow (once; later calls do nothing).
void RegisterPopInTypes();
