// The program's hooks of the frame loop, the same on every backend: the built-in player of
// --autoplay, the picture of --screenshot at its moment, and the start-up figures.
#pragma once

#include <chrono>
#include <string>

#include "app/Autoplay.h"
#include "engine/runtime/FrameLoop.h"

// Plays through the loop's input and ends the run once its games are played. A game it has not
// finished within framesPerGame frames (counted from the end of the game before, menus
// included) means it is stuck: the run then ends with "The built-in player did not finish its
// games." and exit code 1.
class AutoplayHook final : public engine::FrameHook {
 public:
  // An hour of frames at 60 a second: far past any game a child plays.
  static constexpr long kFramesPerGame = 60L * 60 * 60;

  // framesPerGame -1: no limit (a run with --frames has its own end).
  AutoplayHook(Autoplayer::Choice choice, long framesPerGame);

  void BeforeStep(engine::FrameContext& frame, engine::InputFrame& input) override;
  void AfterStep(engine::FrameContext& frame) override;
  bool NeedsEveryFrame() const override { return !player_.finished(); }

  const Autoplayer& player() const { return player_; }

 private:
  Autoplayer player_;
  long framesPerGame_;
  long framesThisGame_ = 0;
  int gamesCounted_ = 0;
};

// Draws the frame at `at` seconds of the frame clock (game time, or real time when the game is
// paused), writes it to `file` and ends the run. A run that ends by its frame limit before then
// fails with "The run ended after N frames, before the screenshot at T s.".
class ScreenshotAtHook final : public engine::FrameHook {
 public:
  ScreenshotAtHook(std::string file, float at) : file_(std::move(file)), at_(at) {}

  void AfterStep(engine::FrameContext& frame) override;
  void AtEnd(const engine::FrameLoop& loop, engine::RunEnd reason, int& exitCode) override;

 private:
  std::string file_;
  float at_;
  bool asked_ = false;
};

// The start-up figures, counted from the start of the process and logged at info level:
// "First frame presented after N ms", and "Home menu accepts taps after N ms" once the system
// has said it takes input and a button that takes taps is what a tap at its centre hits. The
// second is watched only on the start screens (the first two of the build); a run opened on
// another screen has nothing to measure.
class StartupFigures final : public engine::FrameHook {
 public:
  using Clock = std::chrono::steady_clock;

  void AfterStep(engine::FrameContext& frame) override;
  void AfterPresent(engine::FrameContext& frame) override;

  bool presented() const { return presented_; }
  // When the first frame was presented, and the process's CPU time (ms) then.
  Clock::time_point firstPresentedAt() const { return firstPresentedAt_; }
  long cpuAtFirstPresent() const { return cpuAtFirstPresent_; }

  // Milliseconds since the process started, and CPU milliseconds the process has used.
  static long MillisecondsSinceStart();
  static long CpuMilliseconds();

 private:
  bool presented_ = false;
  bool watching_ = true;
  Clock::time_point firstPresentedAt_{};
  long cpuAtFirstPresent_ = 0;
};
