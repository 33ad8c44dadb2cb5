// The headless backend: no window and no sound card, a fixed 60 Hz step, and input scripted by
// the caller (taps at screen positions, key presses). Runs as fast as the CPU allows; every test
// of the system and `--headless` runs of the program use it. Its frames go through the same
// frame loop as a window's (FrameLoop), with this backend as the loop's host.
#pragma once

#include <deque>
#include <functional>

#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/runtime/Host.h"

namespace engine {

class HeadlessBackend final : public Host {
 public:
  static constexpr float kStepSeconds = FrameLoop::kFixedStepSeconds;

  // Installs the application-control bridge (moving to the background is counted and logged).
  // `frameLimit` ends the loop's run after that many frames (-1: none).
  explicit HeadlessBackend(Engine& engine, long frameLimit = -1);
  ~HeadlessBackend() override;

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

  // One frame of kStepSeconds with the input queued for it (once the loop's run has ended, by
  // its frame limit or a hook, nothing).
  void Step();
  void RunFrames(int frames);
  // Steps until `done` holds (checked before each frame); false when maxFrames passed first.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  void RunSeconds(float seconds) { RunFrames(static_cast<int>(seconds / kStepSeconds + 0.5f)); }

  // How often the application was sent to the background.
  int backgroundRequests() const { return backgroundRequests_; }
  Engine& engine() { return engine_; }
  // The frame loop its frames go through, for hooks (the built-in player, the program's run).
  FrameLoop& loop() { return loop_; }

  // Host: the queued input; nothing to show, nothing to wait for.
  HostEvents Poll(InputFrame& input) override;
  bool HasDisplay() const override { return false; }
  void Draw(const DrawList&) override {}
  bool Screenshot(const std::string& path, std::string* error) override;
  void Present() override {}
  void SetTextInput(bool) override {}
  void WaitEvents(Clock::time_point) override {}

 private:
  InputFrame& At(size_t frameOffset);
  Engine& engine_;
  std::deque<InputFrame> queued_;
  std::function<void(InputFrame&)> source_;
  int backgroundRequests_ = 0;
  FrameLoop loop_;
};

}  // namespace engine
