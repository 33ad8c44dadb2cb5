// The slow pulse.
#include "toolkit/motion/Pulse.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace {
// Any press this frame: a touch that began, a mouse button or a key that went down.
bool AnyPress() {
  using engine::Input;
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase == engine::TouchPhase::Began) return true;
  for (const auto& b : Input::buttonEvents())
    if (b.down) return true;
  for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
    if (Input::GetKeyDown(static_cast<engine::Key>(k))) return true;
  return false;
}
}  // namespace

void Pulse::OnCreate() { normalScale_ = transform().localScale(); }

void Pulse::OnShow() {
  quietSince_ = engine::Time::realtimeSinceStartup();
  pulsing_ = false;
}

void Pulse::OnHide() { Rest(); }

void Pulse::Rest() {
  if (pulsing_ && normalScale_) transform().SetLocalScale(*normalScale_);
  pulsing_ = false;
}

void Pulse::OnFrame() {
  if (!normalScale_) return;
  const double now = engine::Time::realtimeSinceStartup();
  if (idleDelay > 0 && AnyPress()) {
    quietSince_ = now;
    Rest();
    return;
  }
  if (!pulsing_) {
    if (now - quietSince_ < idleDelay) return;
    pulsing_ = true;
    pulseStart_ = now;
  }
  // Starts at the normal scale and swells smoothly: 0.5 - 0.5 cos goes from 0 to 1 and back.
  const double phase = period > 0 ? (now - pulseStart_) / period : 0;
  if (pulses > 0 && phase >= pulses) {
    quietSince_ = now;
    Rest();
    return;
  }
  const float swell = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979 * phase));
  transform().SetLocalScale(*normalScale_ * (1 + amplitude * swell));
}

void Pulse::Reflect(engine::TypeBuilder<Pulse>& t) {
  t.Field("amplitude", &Pulse::amplitude)
      .Field("period", &Pulse::period)
      .Field("idleDelay", &Pulse::idleDelay)
      .Field("pulses", &Pulse::pulses);
}
