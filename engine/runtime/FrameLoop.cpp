// The frame loop: when a frame is wanted, its clock, drawing on change, and the next wake.
#include "engine/runtime/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"

namespace engine {

namespace {

// Waits longer than this are no different from waiting for input alone.
constexpr double kLongestWaitSeconds = 24.0 * 60 * 60;
// A wake is set this much after the time it was asked for, so that the clock has surely passed
// it when the frame runs (the window system's wait counts in whole milliseconds).
constexpr auto kWakeMargin = std::chrono::milliseconds(1);
// How early a call may come while things move and still be the frame's call.
constexpr auto kRefreshJitter = std::chrono::milliseconds(4);

bool HasInput(const InputFrame& in) {
  return in.pointerMoved || !in.keys.empty() || !in.buttons.empty() || !in.touches.empty() ||
         !in.text.empty();
}

}  // namespace

void FrameHook::BeforeStep(FrameContext&, InputFrame&) {}
void FrameHook::AfterStep(FrameContext&) {}
void FrameHook::AfterPresent(FrameContext&) {}
void FrameHook::AtEnd(const FrameLoop&, RunEnd, int&) {}
bool FrameHook::NeedsEveryFrame() const { return false; }

FrameLoop::FrameLoop(Engine& engine, Host& host, Options options)
    : engine_(engine), host_(host), options_(options) {}

void FrameLoop::AddHook(FrameHook& hook) { hooks_.push_back(&hook); }

void FrameLoop::RemoveHook(FrameHook& hook) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), &hook), hooks_.end());
}

bool FrameLoop::HooksNeedEveryFrame() const {
  return std::any_of(hooks_.begin(), hooks_.end(),
                     [](const FrameHook* h) { return h->NeedsEveryFrame(); });
}

bool FrameLoop::Wanted(const HostEvents& events, const InputFrame& input,
                       Clock::time_point now) const {
  // While things move, a call a little early is the frame's call all the same: a display's
  // refresh (which paces a browser's calls) comes with some jitter, and skipping it would halve
  // the frame rate.
  const Clock::time_point due = idle_ ? due_ : due_ - kRefreshJitter;
  return options_.fixedStep || stepped_ == 0 || now >= due || HasInput(input) || events.resized ||
         events.redrawNeeded || HooksNeedEveryFrame();
}

void FrameLoop::End(RunEnd reason, int exitCode) {
  if (finished_) return;
  finished_ = true;
  endReason_ = reason;
  exitCode_ = exitCode;
  for (FrameHook* h : hooks_) h->AtEnd(*this, reason, exitCode_);
}

bool FrameLoop::RunFrame() {
  if (finished_) return false;
  if (options_.frameLimit >= 0 && passed_ >= options_.frameLimit) {
    End(RunEnd::FrameLimit, 0);
    return false;
  }
  const Clock::time_point now = host_.Now();
  const HostEvents events = host_.Poll(input_);
  if (events.quitRequested) {
    End(RunEnd::WindowClosed, 0);
    return false;
  }
  if (events.resized) {
    Screen::SetSize(events.widthPx, events.heightPx);
    redraw_ = true;
  }
  if (events.redrawNeeded) redraw_ = true;
  if (!Wanted(events, input_, now)) {
    if (now >= upkeepDue_) {
      engine_.Upkeep(std::chrono::duration<double>(now - lastStep_).count());
      ScheduleUpkeep(now);
    }
    return false;
  }

  float dt = kFixedStepSeconds;
  if (!options_.fixedStep && stepped_ > 0) {
    const double elapsed = std::chrono::duration<double>(now - lastStep_).count();
    // Frames skipped while the engine needed none pass as well; a frame that ran late while
    // things moved is one frame.
    if (idle_) {
      const double period = std::chrono::duration<double>(kFramePeriod).count();
      passed_ += std::max(0L, std::lround(elapsed / period) - 1);
      if (options_.frameLimit >= 0 && passed_ >= options_.frameLimit) {
        End(RunEnd::FrameLimit, 0);
        return false;
      }
    }
    // While nothing moved, the whole pause can pass at once: nothing on screen jumps, and
    // every timer that was waiting comes due at its time.
    dt = static_cast<float>(idle_ ? elapsed : std::min(elapsed, double{kMaxFrameSeconds}));
  }
  lastStep_ = now;

  FrameContext frame{engine_, host_, stepped_ + 1, drawn_, {}, false, 0};
  for (FrameHook* h : hooks_) h->BeforeStep(frame, input_);
  engine_.Step(dt, input_);
  ++stepped_;
  ++passed_;
  host_.SetTextInput(IsTextInputActive());
  for (FrameHook* h : hooks_) h->AfterStep(frame);

  Draw(frame, events.hidden);
  if (finished_) return true;
  if (frame.quit) {
    End(RunEnd::Hook, frame.exitCode);
    return true;
  }
  if (options_.frameLimit >= 0 && passed_ >= options_.frameLimit) {
    End(RunEnd::FrameLimit, 0);
    return true;
  }
  Schedule(now);
  return true;
}

void FrameLoop::Draw(FrameContext& frame, bool hidden) {
  if (!host_.HasDisplay() && frame.screenshotFile.empty()) return;
  const bool changed = engine_.world().changes().Value() != drawnChange_;
  bool draw = !frame.screenshotFile.empty();
  if (!options_.fixedStep && !hidden) draw = draw || changed || redraw_;
  if (!draw) return;
  BuildDrawList(engine_.world(), drawList_);
  engine_.focus().Draw(engine_.world(), drawList_);
  host_.Draw(drawList_);
  ++drawn_;
  drawnChange_ = engine_.world().changes().Value();
  redraw_ = false;
  if (!frame.screenshotFile.empty()) {
    std::string error;
    if (!host_.Screenshot(frame.screenshotFile, &error)) {
      Log::Error(Format("Cannot write the screenshot: {0}", error));
      End(RunEnd::Failed, 1);
      return;
    }
    Log::Info(Format("Screenshot written to {0} at frame {1}", frame.screenshotFile, stepped_));
    // The swap would only discard a picture nobody is going to see.
    if (frame.quit) return;
  }
  host_.Present();
  for (FrameHook* h : hooks_) h->AfterPresent(frame);
}

FrameLoop::Clock::time_point FrameLoop::After(Clock::time_point from, double seconds) {
  if (!(seconds < kLongestWaitSeconds)) return Clock::time_point::max();
  return from +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
         kWakeMargin;
}

void FrameLoop::ScheduleUpkeep(Clock::time_point from) {
  upkeepDue_ = After(from, std::max(0.0, engine_.SecondsUntilUpkeep()));
}

void FrameLoop::Schedule(Clock::time_point frameStart) {
  if (options_.fixedStep) {
    earliest_ = due_ = frameStart;
    idle_ = false;
    return;
  }
  ScheduleUpkeep(frameStart);
  earliest_ = frameStart + kFramePeriod;
  double wait = HooksNeedEveryFrame() ? 0 : engine_.SecondsUntilNextFrame();
  idle_ = wait > 0;
  if (!idle_) {
    due_ = earliest_;
    return;
  }
  due_ = After(frameStart, wait);
  if (options_.frameLimit >= 0) {
    const long left = std::max(0L, options_.frameLimit - passed_);
    due_ = std::min(due_, frameStart + kFramePeriod * left);
  }
}

}  // namespace engine
