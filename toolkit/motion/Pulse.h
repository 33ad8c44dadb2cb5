// A slow pulse of an object's scale, to draw a child's eye to it: the scale swells by
// `amplitude` and back once every `period` seconds of real time. With `idleDelay` set it waits
// until that long has passed without a touch, a click or a key since the object was shown, and
// every press calms it again; the scale then returns to normal at once. With `pulses` set it
// rests after that many swells and waits for the next quiet spell, so that a screen nobody
// touches comes to a stop and costs nothing to show.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

class Pulse final : public engine::Component {
 public:
  float amplitude = 0.06f;  // fraction of the normal scale
  float period = 1.6f;      // seconds of real time per swell
  // Seconds of real time without input before the pulse starts; 0 pulses from the start.
  float idleDelay = 0;
  // Swells before resting again; 0 pulses for as long as the object is shown.
  int pulses = 0;

  void OnCreate() override;
  void OnShow() override;
  void OnHide() override;
  void OnFrame() override;
  // Whether the scale is moving now.
  bool pulsing() const { return pulsing_; }

  static void Reflect(engine::TypeBuilder<Pulse>& t);

 private:
  void Rest();

  // The object's normal scale, as authored: remembered when it is created, before anything that
  // runs on showing (a pop-in) changes it.
  std::optional<engine::Vec3> normalScale_;
  double quietSince_ = 0;  // real time of the show or of the last press
  double pulseStart_ = 0;
  bool pulsing_ = false;
};
