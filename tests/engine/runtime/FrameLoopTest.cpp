// The frame loop over a host the test drives (its clock, input and window events): fixed steps
// and their pictures, hooks around the step and at the end, drawing on change, and the real-time
// loop that steps nothing while nothing moves, wakes when a wait ends or input comes, and lets a
// still pause pass in one frame.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameLoop.h"
#include "tests/support/TempContent.h"

namespace engine {
namespace {

using std::chrono::milliseconds;
using Clock = Host::Clock;

class FakeHost final : public Host {
 public:
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  std::deque<InputFrame> inputs;  // one per poll; none: no input
  HostEvents events;              // given by the next poll only
  bool display = true;
  bool screenshotsFail = false;
  int draws = 0, presents = 0;
  std::vector<std::string> screenshots;

  void Advance(Clock::duration d) { now += d; }
  void Input(InputFrame f) { inputs.push_back(std::move(f)); }

  Clock::time_point Now() const override { return now; }
  HostEvents Poll(InputFrame& input) override {
    input = InputFrame{};
    if (!inputs.empty()) {
      input = std::move(inputs.front());
      inputs.pop_front();
    }
    HostEvents e = events;
    events = {};
    return e;
  }
  bool HasDisplay() const override { return display; }
  void Draw(const DrawList&) override { ++draws; }
  bool Screenshot(const std::string& path, std::string* error) override {
    if (screenshotsFail) {
      *error = "disk full";
      return false;
    }
    screenshots.push_back(path);
    return true;
  }
  void Present() override { ++presents; }
  void SetTextInput(bool) override {}
  void WaitEvents(Clock::time_point) override {}
};

InputFrame PointerAt(Vec2 p) {
  InputFrame f;
  f.pointerMoved = true;
  f.pointerPosition = p;
  return f;
}

// Runs a function after each step (and, when set, asks for a picture or the end there), and
// writes down each call.
class Probe final : public FrameHook {
 public:
  explicit Probe(std::string name, std::vector<std::string>* trace)
      : name_(std::move(name)), trace_(trace) {}
  std::function<void(FrameContext&)> afterStep;
  std::function<void(InputFrame&)> beforeStep;
  bool everyFrame = false;
  int endExitCode = -1;  // when set, AtEnd replaces the exit code with it

  void BeforeStep(FrameContext&, InputFrame& input) override {
    trace_->push_back(name_ + ".before");
    if (beforeStep) beforeStep(input);
  }
  void AfterStep(FrameContext& f) override {
    trace_->push_back(name_ + ".after");
    if (afterStep) afterStep(f);
  }
  void AfterPresent(FrameContext&) override { trace_->push_back(name_ + ".present"); }
  void AtEnd(const FrameLoop&, RunEnd reason, int& exitCode) override {
    trace_->push_back(name_ + ".end" + std::to_string(static_cast<int>(reason)));
    if (endExitCode >= 0) exitCode = endExitCode;
  }
  bool NeedsEveryFrame() const override { return everyFrame; }

 private:
  std::string name_;
  std::vector<std::string>* trace_;
};

Routine WaitReal(float seconds, bool* resumed) {
  co_await WaitForSecondsRealtime(seconds);
  *resumed = true;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Options o;
    o.contentDir = content.dir();
    engine = std::make_unique<Engine>(o);
    thing = engine->world().CreateObject("Thing");
  }
  void TearDown() override { engine.reset(); }

  FrameLoop& Loop(bool fixedStep, long frameLimit = -1) {
    loop = std::make_unique<FrameLoop>(*engine, host, FrameLoop::Options{fixedStep, frameLimit});
    return *loop;
  }
  void Move() {
    thing->transform().SetLocalPosition(thing->transform().localPosition() + Vec3{1, 0, 0});
  }

  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
  FakeHost host;
  std::unique_ptr<FrameLoop> loop;
  SceneObject* thing = nullptr;
  std::vector<std::string> trace;
};

// A fixed step steps every call by 1/60 s, draws only the pictures a hook asks for, and ends
// after its frames.
TEST_F(FrameLoopTest, AFixedStepStepsEveryCallAndDrawsOnlyThePicturesAskedFor) {
  FrameLoop& l = Loop(true, 5);
  Probe probe("p", &trace);
  probe.afterStep = [&](FrameContext& f) {
    Move();
    if (f.frame == 3) f.screenshotFile = "three.png";
  };
  l.AddHook(probe);
  int calls = 0;
  while (!l.finished()) {
    l.RunFrame();
    ++calls;
  }
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(l.frames(), 5);
  EXPECT_EQ(engine->frame(), 5);
  EXPECT_NEAR(Time::time(), 5.0 / 60, 1e-6);
  EXPECT_EQ(host.draws, 1);
  EXPECT_EQ(host.screenshots, std::vector<std::string>{"three.png"});
  EXPECT_EQ(host.presents, 1) << "a picture of a run that goes on is presented";
  EXPECT_EQ(l.endReason(), RunEnd::FrameLimit);
  EXPECT_EQ(l.exitCode(), 0);
  EXPECT_FALSE(l.RunFrame()) << "an ended run steps no more";
  EXPECT_EQ(l.frames(), 5);
}

// Hooks run in the order they were added, before and after the step; input added before the step
// reaches the frame; a hook that ends the run with a picture gets it written but not presented,
// and every hook hears of the end once, where it may change the exit code.
TEST_F(FrameLoopTest, HooksRunAroundTheStepAndHearOfTheEnd) {
  FrameLoop& l = Loop(true);
  Probe a("a", &trace), b("b", &trace);
  a.beforeStep = [](InputFrame& in) { in.buttons.push_back({0, true, {1, 1}}); };
  bool pressSeen = false;
  b.afterStep = [&](FrameContext& f) {
    pressSeen = Input::GetMouseButtonDown(0);
    if (f.frame == 2) {
      f.screenshotFile = "last.png";
      f.quit = true;
      f.exitCode = 3;
    }
  };
  b.endExitCode = 4;
  l.AddHook(a);
  l.AddHook(b);
  while (!l.finished()) l.RunFrame();
  EXPECT_TRUE(pressSeen);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"a.before", "b.before", "a.after", "b.after", "a.before",
                                      "b.before", "a.after", "b.after", "a.end2", "b.end2"}));
  EXPECT_EQ(host.screenshots, std::vector<std::string>{"last.png"});
  EXPECT_EQ(host.presents, 0);
  EXPECT_EQ(l.endReason(), RunEnd::Hook);
  EXPECT_EQ(l.exitCode(), 4);
}

TEST_F(FrameLoopTest, APictureThatCannotBeWrittenFailsTheRun) {
  LogCapture log;
  FrameLoop& l = Loop(true);
  host.screenshotsFail = true;
  Probe p("p", &trace);
  p.afterStep = [](FrameContext& f) { f.screenshotFile = "x.png"; };
  l.AddHook(p);
  l.RunFrame();
  EXPECT_TRUE(l.finished());
  EXPECT_EQ(l.endReason(), RunEnd::Failed);
  EXPECT_EQ(l.exitCode(), 1);
  EXPECT_TRUE(log.Has("Cannot write the screenshot: disk full", LogLevel::Error));
}

TEST_F(FrameLoopTest, ClosingTheWindowEndsTheRun) {
  FrameLoop& l = Loop(false);
  l.RunFrame();
  host.events.quitRequested = true;
  EXPECT_FALSE(l.RunFrame());
  EXPECT_EQ(l.endReason(), RunEnd::WindowClosed);
  EXPECT_EQ(l.exitCode(), 0);
  EXPECT_EQ(l.frames(), 1);
}

// In real time a frame is drawn when the picture changed or the host lost it, and not while the
// window is minimised.
TEST_F(FrameLoopTest, InRealTimeAFrameIsDrawnWhenThePictureChanged) {
  FrameLoop& l = Loop(false);
  const struct {
    const char* what;
    bool change, redraw, hidden;
    int drawn;
  } frames[] = {
      {"the first frame", false, false, false, 1},
      {"nothing new", false, false, false, 0},
      {"a change", true, false, false, 1},
      {"the window was uncovered", false, true, false, 1},
      {"a change while minimised", true, false, true, 0},
      {"back from the minimised window", false, true, false, 1},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.what);
    if (f.change) Move();
    host.events.redrawNeeded = f.redraw;
    host.events.hidden = f.hidden;
    host.Input(PointerAt({1, 1}));  // input, so that every one of these frames is stepped
    host.Advance(FrameLoop::kFramePeriod);
    const int before = host.draws;
    ASSERT_TRUE(l.RunFrame());
    EXPECT_EQ(host.draws - before, f.drawn);
    EXPECT_EQ(host.presents, host.draws);
  }
}

// While nothing moves and nothing waits the loop steps nothing and waits for input alone; input
// steps a frame at once.
TEST_F(FrameLoopTest, AStillEngineStepsNothingUntilInputComes) {
  FrameLoop& l = Loop(false);
  ASSERT_TRUE(l.RunFrame());
  EXPECT_EQ(l.nextFrameDue(), Clock::time_point::max());
  EXPECT_EQ(l.earliestNextFrame(), host.now + FrameLoop::kFramePeriod);
  for (int i = 0; i < 10; ++i) {
    host.Advance(std::chrono::seconds(1));
    EXPECT_FALSE(l.RunFrame());
  }
  EXPECT_EQ(l.frames(), 1);
  EXPECT_EQ(host.draws, 1);
  host.Input(PointerAt({5, 5}));
  EXPECT_TRUE(l.RunFrame());
  EXPECT_EQ(l.frames(), 2);
  // The whole pause passed in that frame: nothing moved, so nothing jumps.
  EXPECT_NEAR(Time::unscaledDeltaTime(), 10.0f, 1e-3f);
}

// A routine's wait sets when the next frame is due; the frame that comes then advances the clock
// by the whole pause, so the routine resumes in it.
TEST_F(FrameLoopTest, AWaitThatEndsWakesTheLoopAtItsTime) {
  FrameLoop& l = Loop(false);
  bool resumed = false;
  Probe p("p", &trace);
  p.afterStep = [&](FrameContext& f) {
    if (f.frame == 1) engine->routines().Start(this, WaitReal(2.0f, &resumed));
  };
  l.AddHook(p);
  const Clock::time_point start = host.now;
  ASSERT_TRUE(l.RunFrame());
  EXPECT_GE(l.nextFrameDue(), start + std::chrono::seconds(2));
  EXPECT_LT(l.nextFrameDue(), start + std::chrono::seconds(2) + milliseconds(5));
  host.Advance(std::chrono::seconds(1));
  EXPECT_FALSE(l.RunFrame()) << "woken early, for nothing";
  host.now = l.nextFrameDue();
  EXPECT_TRUE(l.RunFrame());
  EXPECT_TRUE(resumed);
  EXPECT_EQ(l.nextFrameDue(), Clock::time_point::max());
}

// While anything moves every frame is due one period after the last; a frame that comes late
// counts as at most 0.1 s, so the game does not jump.
TEST_F(FrameLoopTest, WhileSomethingMovesFramesComeEveryPeriod) {
  FrameLoop& l = Loop(false);
  float v = 0;
  engine->tweens().To(
      &v, [&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 10);
  ASSERT_TRUE(l.RunFrame());
  EXPECT_EQ(l.nextFrameDue(), host.now + FrameLoop::kFramePeriod);
  // A call a little early, as a display's refresh comes, is this frame's call.
  host.Advance(FrameLoop::kFramePeriod - milliseconds(2));
  EXPECT_TRUE(l.RunFrame());
  host.Advance(milliseconds(5));
  EXPECT_FALSE(l.RunFrame()) << "far too early";
  host.Advance(std::chrono::seconds(1));
  EXPECT_TRUE(l.RunFrame());
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), FrameLoop::kMaxFrameSeconds);
  // A hook that acts frame by frame keeps the frames coming too.
  engine->tweens().KillAll();
  Probe p("p", &trace);
  p.everyFrame = true;
  l.AddHook(p);
  host.Advance(FrameLoop::kFramePeriod);
  EXPECT_TRUE(l.RunFrame());
  EXPECT_EQ(l.nextFrameDue(), host.now + FrameLoop::kFramePeriod);
}

// In real time the frame limit counts the frames that passed while the engine needed none, so a
// still screen ends its run on time.
TEST_F(FrameLoopTest, AStillScreenEndsItsRunOnTime) {
  FrameLoop& l = Loop(false, 60);
  const Clock::time_point start = host.now;
  ASSERT_TRUE(l.RunFrame());
  EXPECT_EQ(l.nextFrameDue(), start + FrameLoop::kFramePeriod * 59);
  host.now = l.nextFrameDue();
  l.RunFrame();
  host.Advance(FrameLoop::kFramePeriod);
  l.RunFrame();
  EXPECT_TRUE(l.finished());
  EXPECT_EQ(l.endReason(), RunEnd::FrameLimit);
  EXPECT_EQ(l.framesPassed(), 60);
  EXPECT_LE(l.frames(), 2);
}

// A device that streams (music queued in pieces) is kept up between frames: the loop wakes for
// it while nothing moves and steps no frame for it.
class StreamingDevice final : public AudioDevice {
 public:
  int* updates;
  explicit StreamingDevice(int* counter) : updates(counter) {}
  double SecondsUntilUpdateNeeded() const override { return 0.5; }

 protected:
  void OnCreateVoice(VoiceId) override {}
  void OnDestroyVoice(VoiceId) override {}
  void OnSetClip(VoiceId, const Voice&, const std::shared_ptr<const AudioClip>&) override {}
  void OnPlay(VoiceId, const Voice&) override {}
  void OnStop(VoiceId, const Voice&) override {}
  bool OnIsPlaying(VoiceId, const Voice&) const override { return false; }
  void OnSetVolume(VoiceId, const Voice&) override {}
  void OnSetLoop(VoiceId, const Voice&) override {}
  void OnPlayOneShot(VoiceId, const Voice&, const std::shared_ptr<const AudioClip>&,
                     float) override {}
  void OnSetMasterVolume(float) override {}
  void OnUpdate(double) override { ++*updates; }
};

TEST_F(FrameLoopTest, AStreamingDeviceIsKeptUpWithoutSteppingFrames) {
  int updates = 0;
  engine->SetAudioDevice(std::make_unique<StreamingDevice>(&updates));
  FrameLoop& l = Loop(false);
  ASSERT_TRUE(l.RunFrame());
  const int afterFirstFrame = updates;
  EXPECT_EQ(l.nextFrameDue(), Clock::time_point::max());
  EXPECT_LE(l.nextWake(), host.now + milliseconds(502));
  for (int i = 0; i < 20; ++i) {
    host.Advance(milliseconds(100));
    EXPECT_FALSE(l.RunFrame());
  }
  EXPECT_EQ(l.frames(), 1) << "the device's upkeep stepped frames";
  EXPECT_GE(updates - afterFirstFrame, 3);
  EXPECT_LE(updates - afterFirstFrame, 4);
}

}  // namespace
}  // namespace engine
