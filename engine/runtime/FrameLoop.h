// The one frame loop of every backend: poll the host, step the engine, draw when the picture
// changed, present. The desktop calls RunFrame in a loop and sleeps in the window system's
// event wait between frames; the headless runner calls it at a fixed step as fast as it can; a
// browser calls it from its main-loop callback. Built-in players, pictures of a chosen moment
// and start-up figures are hooks of the loop.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/draw/DrawList.h"
#include "engine/input/Input.h"
#include "engine/runtime/Host.h"

namespace engine {

class Engine;
class FrameLoop;

// Why a run ended.
enum class RunEnd {
  FrameLimit,    // the frames it was given have run
  WindowClosed,  // the host asked to quit
  Hook,          // a hook ended it
  Failed,        // a picture asked for could not be written
};

// What a hook sees of the frame that is running, and what it may ask of it.
struct FrameContext {
  Engine& engine;
  Host& host;
  long frame = 0;  // frames stepped so far, this one included (1 in the first)
  long drawn = 0;  // frames drawn so far, this one not yet counted
  // Set in AfterStep: draw this frame even if nothing changed, and write it to this PNG.
  std::string screenshotFile;
  // Set by a hook: end the run after this frame with this exit code. A frame that ends the run
  // with a picture is written but not presented.
  bool quit = false;
  int exitCode = 0;
};

class FrameHook {
 public:
  virtual ~FrameHook() = default;
  // Before the engine steps, with the frame's input from the host: may add to it.
  virtual void BeforeStep(FrameContext& frame, InputFrame& input);
  // After the step, before the frame is drawn.
  virtual void AfterStep(FrameContext& frame);
  // After a frame was presented (frames that are not drawn are not presented).
  virtual void AfterPresent(FrameContext& frame);
  // Once, when the run ends: may change the exit code.
  virtual void AtEnd(const FrameLoop& loop, RunEnd reason, int& exitCode);
  // True while the hook acts frame by frame (a built-in player counts frames): the loop then
  // steps every frame as if something moved.
  virtual bool NeedsEveryFrame() const;
};

class FrameLoop final {
 public:
  using Clock = Host::Clock;
  static constexpr float kFixedStepSeconds = 1.0f / 60.0f;
  // The shortest frame in real time: the display's refresh normally paces drawn frames already,
  // but some displays (a virtual X server) do not wait, and frames that are not drawn never do.
  static constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16667);
  // A longer frame while something moves (a stall, a dragged window) counts as this much, so
  // the game does not jump ahead.
  static constexpr float kMaxFrameSeconds = 0.1f;

  struct Options {
    // Every call steps one frame of kFixedStepSeconds, as fast as calls come, and only frames
    // a hook asks a picture of are drawn: the same frames on every run (headless runs, tests,
    // --screenshot). Otherwise frames step with the real time that passed, and are drawn when
    // the picture changed or the window lost it.
    bool fixedStep = false;
    // Frames to run before the run ends; -1 for no limit. In real time the frames the engine
    // had no need of count too, as they pass at the frame period, so a still screen ends its
    // run on time.
    long frameLimit = -1;
  };

  FrameLoop(Engine& engine, Host& host, Options options);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Not owned; a hook lives as long as the loop, or is removed first. Hooks run in the order
  // they were added.
  void AddHook(FrameHook& hook);
  void RemoveHook(FrameHook& hook);

  // One frame, if one is wanted: polls the host, steps the engine with hooks before and after,
  // draws and presents when the picture changed (or a hook asks for a picture). Never blocks.
  // In real time a call that finds no input, no redraw asked for and nothing due returns false
  // having stepped nothing, so a caller may call it at every display refresh. Does nothing once
  // the run has ended.
  bool RunFrame();

  // The earliest moment the next frame may start (one frame period after the last one began;
  // at once with a fixed step), and the moment it is due: the same while anything moves; the
  // engine's next wake or the end of the run while nothing does; Clock::time_point::max() when
  // only input can start it. Between the two a caller sleeps in its host's WaitEvents.
  Clock::time_point earliestNextFrame() const { return earliest_; }
  Clock::time_point nextFrameDue() const { return due_; }
  // While idle, the devices' upkeep may come before the next frame: a caller that sleeps wakes
  // for the first of the two, and RunFrame does the upkeep without stepping a frame.
  Clock::time_point nextWake() const { return std::min(due_, upkeepDue_); }

  // Ends the run now (AtEnd of the hooks runs once, for the first end only).
  void End(RunEnd reason, int exitCode);
  bool finished() const { return finished_; }
  RunEnd endReason() const { return endReason_; }
  int exitCode() const { return exitCode_; }
  long frames() const { return stepped_; }  // frames stepped
  long drawn() const { return drawn_; }
  // Frames that have passed: the stepped ones and, in real time, those skipped while idle.
  long framesPassed() const { return passed_; }
  Engine& engine() { return engine_; }

 private:
  bool Wanted(const HostEvents& events, const InputFrame& input, Clock::time_point now) const;
  bool HooksNeedEveryFrame() const;
  void Draw(FrameContext& frame, bool hidden);
  void Schedule(Clock::time_point frameStart);
  void ScheduleUpkeep(Clock::time_point from);
  static Clock::time_point After(Clock::time_point from, double seconds);

  Engine& engine_;
  Host& host_;
  Options options_;
  std::vector<FrameHook*> hooks_;
  InputFrame input_;  // refilled every frame; kept to reuse its buffers
  DrawList drawList_;
  long stepped_ = 0, drawn_ = 0, passed_ = 0;
  std::uint64_t drawnChange_ = 0;  // the change count the last drawn frame showed
  bool redraw_ = true;             // the next frame is drawn whatever changed
  bool idle_ = false;              // after the last frame the engine needed no next one
  Clock::time_point lastStep_{};
  Clock::time_point earliest_{};
  Clock::time_point due_{};
  Clock::time_point upkeepDue_ = Clock::time_point::max();
  bool finished_ = false;
  RunEnd endReason_ = RunEnd::FrameLimit;
  int exitCode_ = 0;
};

}  // namespace engine
