// The headless backend: no window and no sound card, a fixed 60 Hz step, and input scripted by
// the caller (taps at screen positions, key presses). Runs as fast as the CPU allows; every test
// of the system and `--headless` runs of the program use it.
#pragma once

#include <deque>
#include <functional>

#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"

namespace engine {

class HeadlessBackend final {
 public:
  static constexpr float kStepSeconds = 1.0f / 60.0f;

  // Installs the application-control bridge (moving to the background is counted and logged).
  explicit HeadlessBackend(Engine& engine);
  ~HeadlessBackend();

  // Input for the coming frames. A tap presses in the next frame and releases in the one after,
  // as a quick finger does; a key press likewise goes down and then up.
  void Tap(Vec2 pixels);
  void TapWorld(Vec3 world);  // through the main camera
  void Press(Vec2 pixels);
  void Release(Vec2 pixels);
  void MovePointer(Vec2 pixels);
  void PressKey(Key key);
  void KeyDown(Key key);
  void KeyUp(Key key);
  void Type(const std::string& utf8);
  void Touch(int fingerId, Vec2 pixels, TouchPhase phase);

  // Called before each frame with that frame's input, to add to it (the built-in player).
  void SetInputSource(std::function<void(InputFrame&)> source) { source_ = std::move(source); }

  // One frame of kStepSeconds with the input queued for it.
  void Step();
  void RunFrames(int frames);
  // Steps until `done` holds (checked before each frame); false when maxFrames passed first.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  void RunSeconds(float seconds) { RunFrames(static_cast<int>(seconds / kStepSeconds + 0.5f)); }

  // How often the application was sent to the background.
  int backgroundRequests() const { return backgroundRequests_; }
  Engine& engine() { return engine_; }

 private:
  InputFrame& At(size_t frameOffset);
  Engine& engine_;
  std::deque<InputFrame> queued_;
  std::function<void(InputFrame&)> source_;
  int backgroundRequests_ = 0;
};

}  // namespace engine
