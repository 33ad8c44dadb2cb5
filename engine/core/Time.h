// Game time and real time, sampled once per frame so that everything in a frame sees one "now".
#pragma once

#include <cstdint>

namespace engine {

class Time final {
 public:
  // Seconds of game time since start (scaled by timeScale).
  static double time() { return state_.time; }
  // Seconds of real time since start (never scaled).
  static double realtimeSinceStartup() { return state_.realTime; }
  // Duration of the last frame in game seconds (scaled) and in real seconds.
  static float deltaTime() { return state_.delta; }
  static float unscaledDeltaTime() { return state_.unscaledDelta; }
  static float timeScale() { return state_.timeScale; }
  static void setTimeScale(float s) { state_.timeScale = s < 0 ? 0 : s; }
  // Frames begun since start; the first frame is 1.
  static std::int64_t frameCount() { return state_.frame; }

  // Called by the main loop at the start of each frame with the real time that passed.
  static void BeginFrame(float unscaledDeltaSeconds);
  // Back to the state at start; for tests and for a fresh run.
  static void Reset();

 private:
  struct State {
    double time, realTime;
    float delta, unscaledDelta, timeScale;
    std::int64_t frame;
  };
  static constexpr State kStart{0, 0, 0, 0, 1, 0};
  static inline State state_ = kStart;
};

}  // namespace engine
