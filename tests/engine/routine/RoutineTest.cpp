// Tests of frame routines: the eager first step, each wait against the clock, stopping (from
// outside and from inside a step), resume order, completions and the installed scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace engine {
namespace {

// Lives in a routine's frame and counts when the frame is destroyed.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

using Trace = std::vector<std::string>;

// Logs "name:0" at once, then "name:i" after each of `frames` next-frame waits.
Routine Steps(Trace* trace, std::string name, int frames, int* destroyed) {
  FrameGuard guard{destroyed};
  trace->push_back(name + ":0");
  for (int i = 1; i <= frames; ++i) {
    co_await NextFrame();
    trace->push_back(name + ":" + std::to_string(i));
  }
}

// Runs `first`, waits a frame, runs `then`, waits a frame, logs "name:end".
Routine Act(Trace* trace, std::string name, std::function<void()> first,
            std::function<void()> then) {
  first();
  co_await NextFrame();
  then();
  co_await NextFrame();
  trace->push_back(name + ":end");
}

enum class Kind { Game, Real, Frame, Done };

// One wait of the given kind, then logs `name`; a done completion stands in for Kind::Done.
Routine WaitOnce(Trace* trace, std::string name, Kind kind, float seconds, int* destroyed) {
  FrameGuard guard{destroyed};
  Completion done;
  done.MarkDone();
  switch (kind) {
    case Kind::Game:
      co_await WaitForSeconds(seconds);
      break;
    case Kind::Real:
      co_await WaitForSecondsRealtime(seconds);
      break;
    case Kind::Frame:
      co_await NextFrame();
      break;
    case Kind::Done:
      co_await WaitFor(done);
      break;
  }
  trace->push_back(name);
}

// Waits forever on `kind` (0-second waits), counting its steps.
Routine Loop(Kind kind, int* steps) {
  for (;;) {
    Completion done;
    done.MarkDone();
    ++*steps;
    if (kind == Kind::Game) co_await WaitForSeconds(0);
    if (kind == Kind::Real) co_await WaitForSecondsRealtime(0);
    if (kind == Kind::Frame) co_await NextFrame();
    if (kind == Kind::Done) co_await WaitFor(done);
  }
}

Routine AwaitCompletion(Trace* trace, std::string name, Completion* c, int* destroyed) {
  FrameGuard guard{destroyed};
  trace->push_back(name + ":waiting");
  co_await WaitFor(*c);
  trace->push_back(name + ":done");
}

// Starts a replacement routine when it is destroyed, the way a cleanup in a frame might.
struct Restart {
  RoutineScheduler* sched;
  Trace* trace;
  int* destroyed;
  const void* owner;
  bool armed = true;
  Restart(RoutineScheduler* s, Trace* t, int* d, const void* o)
      : sched(s), trace(t), destroyed(d), owner(o) {}
  Restart(Restart&& other) noexcept
      : sched(other.sched),
        trace(other.trace),
        destroyed(other.destroyed),
        owner(other.owner),
        armed(std::exchange(other.armed, false)) {}
  ~Restart() {
    if (armed) sched->Start(owner, Steps(trace, "replacement", 1, destroyed));
  }
};

// `restart` lives in the frame, so it goes when the frame does.
Routine WaitWithRestart([[maybe_unused]] Restart restart, Trace* trace) {
  co_await NextFrame();
  trace->push_back("never");
}

Routine Empty(int* destroyed) {
  FrameGuard guard{destroyed};
  co_return;
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Time::Reset(); }
  void TearDown() override { Time::Reset(); }
  // One frame of the main loop: the clock, then the routines.
  void Frame(float realSeconds = 0.25f) {
    Time::BeginFrame(realSeconds);
    sched.Tick();
  }

  RoutineScheduler sched;
  ScopedScheduler scope{sched};
  Trace trace;
  int destroyed = 0;
  int ownerA = 0, ownerB = 0;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheCallAndTheRestInLaterTicks) {
  Routine r = Steps(&trace, "r", 2, &destroyed);
  EXPECT_EQ(trace, (Trace{"r:0"}));
  EXPECT_TRUE(r);
  EXPECT_FALSE(r.IsDone());

  RoutineHandle h = sched.Start(&ownerA, std::move(r));
  EXPECT_FALSE(r);
  EXPECT_FALSE(h.IsEmpty());
  EXPECT_TRUE(sched.IsRunning(h));
  EXPECT_EQ(sched.Count(), 1);
  EXPECT_EQ(trace, (Trace{"r:0"}));  // Start does not run a step

  Frame();
  EXPECT_EQ(trace, (Trace{"r:0", "r:1"}));
  Frame();
  EXPECT_EQ(trace, (Trace{"r:0", "r:1", "r:2"}));
  EXPECT_FALSE(sched.IsRunning(h));
  EXPECT_EQ(sched.Count(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, RoutineEndedOrEmptyAtStartIsNotRegistered) {
  Routine r = Empty(&destroyed);
  EXPECT_TRUE(r.IsDone());
  EXPECT_TRUE(sched.Start(&ownerA, std::move(r)).IsEmpty());
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(sched.Start(&ownerA, Routine{}).IsEmpty());
  EXPECT_EQ(sched.Count(), 0);
}

TEST_F(RoutineTest, UnstartedRoutineIsCancelledWhenDroppedOrOverwritten) {
  {
    Routine r = Steps(&trace, "a", 1, &destroyed);
    r = Steps(&trace, "b", 1, &destroyed);
    EXPECT_EQ(destroyed, 1);  // "a" went when it was overwritten
  }
  EXPECT_EQ(destroyed, 2);
  Frame();
  EXPECT_EQ(trace, (Trace{"a:0", "b:0"}));
}

// A wait of s seconds resumes in the first Tick whose clock is >= the clock at the wait + s.
TEST_F(RoutineTest, TimedWaitsFollowTheirClock) {
  struct Case {
    Kind kind;
    float seconds;
    float timeScale;
    int resumeTick;  // counted from the start of the wait; 0: never
  };
  const Case cases[] = {
      {Kind::Game, 1, 1, 4},     {Kind::Game, 1, 0.5f, 8},  {Kind::Game, 1, 0, 0},
      {Kind::Real, 1, 0.5f, 4},  {Kind::Real, 1, 0, 4},     {Kind::Game, 0.3f, 1, 2},
      {Kind::Real, 0.25f, 1, 1}, {Kind::Game, 0, 0, 1},     {Kind::Game, -1, 1, 1},
      {Kind::Real, 0.75f, 2, 3}, {Kind::Game, 0.75f, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.kind == Kind::Game ? "game " : "real ") << c.seconds
                                      << " s at scale " << c.timeScale);
    Time::Reset();
    Time::setTimeScale(c.timeScale);
    for (int i = 0; i < 3; ++i) Frame();  // the wait starts with the clocks away from 0
    Trace got;
    RoutineHandle h = sched.Start(&ownerA, WaitOnce(&got, "x", c.kind, c.seconds, &destroyed));
    int resumedAt = 0;
    for (int tick = 1; tick <= 40 && resumedAt == 0; ++tick) {
      Frame();
      if (!got.empty()) resumedAt = tick;
    }
    EXPECT_EQ(resumedAt, c.resumeTick);
    sched.Stop(h);
  }
}

// However short the wait, the next step runs in the next Tick, once per Tick.
TEST_F(RoutineTest, ZeroWaitsResumeOncePerTickNeverInTheSameTick) {
  for (Kind kind : {Kind::Game, Kind::Real, Kind::Frame, Kind::Done}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Time::Reset();
    Time::setTimeScale(0);  // game time stands still: a 0-second game wait is due at once
    int steps = 0;
    RoutineHandle h = sched.Start(&ownerA, Loop(kind, &steps));
    EXPECT_EQ(steps, 1);
    sched.Tick();  // a Tick without a new frame still counts as the next Tick
    EXPECT_EQ(steps, 2);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(steps, 5);
    sched.Stop(h);
  }
}

TEST_F(RoutineTest, RoutineStartedDuringATickWaitsForTheNextOne) {
  Routine starter = Act(
      &trace, "starter", [] {},
      [this] { sched.Start(&ownerB, Steps(&trace, "child", 1, &destroyed)); });
  sched.Start(&ownerA, std::move(starter));
  Frame();
  EXPECT_EQ(trace, (Trace{"child:0"}));
  Frame();
  EXPECT_EQ(trace, (Trace{"child:0", "child:1", "starter:end"}));
}

TEST_F(RoutineTest, StopByHandleDestroysTheFrameAndLeavesStaleHandlesHarmless) {
  RoutineHandle h = sched.Start(&ownerA, Steps(&trace, "a", 3, &destroyed));
  Frame();
  sched.Stop(h);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(sched.IsRunning(h));
  EXPECT_EQ(sched.Count(), 0);
  Frame();
  EXPECT_EQ(trace, (Trace{"a:0", "a:1"}));

  // The freed place is reused; the old handle must not reach the new routine.
  RoutineHandle fresh = sched.Start(&ownerA, Steps(&trace, "b", 1, &destroyed));
  EXPECT_NE(fresh, h);
  sched.Stop(h);
  sched.Stop(RoutineHandle{});
  EXPECT_FALSE(sched.IsRunning(RoutineHandle{}));
  EXPECT_TRUE(sched.IsRunning(fresh));
  Frame();
  EXPECT_EQ(trace.back(), "b:1");
  EXPECT_FALSE(sched.IsRunning(fresh));
  sched.Stop(fresh);  // ended already
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RoutineTest, StopAllEndsOnlyThatOwnersRoutines) {
  sched.Start(&ownerA, Steps(&trace, "a1", 2, &destroyed));
  RoutineHandle b = sched.Start(&ownerB, Steps(&trace, "b", 2, &destroyed));
  sched.Start(&ownerA, WaitOnce(&trace, "a2", Kind::Real, 5, &destroyed));
  sched.StopAll(&ownerA);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(sched.Count(), 1);
  EXPECT_TRUE(sched.IsRunning(b));
  Frame();
  EXPECT_EQ(trace, (Trace{"a1:0", "b:0", "b:1"}));
}

TEST_F(RoutineTest, RoutineStopsItselfAndEndsAtItsNextWait) {
  RoutineHandle self;
  bool runningAfterStop = true;
  Routine r = Act(
      &trace, "self", [] {},
      [&] {
        sched.Stop(self);
        runningAfterStop = sched.IsRunning(self);
        trace.push_back("rest of step");
      });
  self = sched.Start(&ownerA, std::move(r));
  Frame();
  EXPECT_FALSE(runningAfterStop);
  EXPECT_EQ(sched.Count(), 0);
  Frame();
  EXPECT_EQ(trace, (Trace{"rest of step"}));  // never reaches "self:end"
  sched.Stop(self);
}

TEST_F(RoutineTest, RoutineStopsOthersAndItsWholeOwnerFromItsStep) {
  RoutineHandle later;
  int destroyedInStep = -1;
  Routine stopper = Act(
      &trace, "stopper", [] {},
      [&] {
        sched.Stop(later);
        sched.StopAll(&ownerA);  // its own owner, itself included
        destroyedInStep = destroyed;
      });
  // Queued first, so it runs before "b" in the Tick: b must not resume after being stopped.
  RoutineHandle self = sched.Start(&ownerA, std::move(stopper));
  later = sched.Start(&ownerB, Steps(&trace, "b", 2, &destroyed));
  sched.Start(&ownerB, Steps(&trace, "b2", 2, &destroyed));
  sched.Start(&ownerA, Steps(&trace, "a", 2, &destroyed));
  trace.clear();
  Frame();
  EXPECT_EQ(destroyedInStep, 2);  // "b" and "a" at once, the stopper after its step
  EXPECT_FALSE(sched.IsRunning(self));
  EXPECT_EQ(sched.Count(), 1);
  Frame();
  EXPECT_EQ(trace, (Trace{"b2:1", "b2:2"}));
}

TEST_F(RoutineTest, DestructorsInAStoppedFrameMayStartRoutines) {
  for (int i = 0; i < 3; ++i)
    sched.Start(&ownerA, WaitWithRestart(Restart(&sched, &trace, &destroyed, &ownerB), &trace));
  sched.StopAll(&ownerA);  // each frame's destructor starts a replacement, reusing freed places
  EXPECT_EQ(sched.Count(), 3);
  Frame();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "replacement:1"), 3);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "never"), 0);
}

TEST_F(RoutineTest, ResumeOrderIsByDueTimeThenByQueueOrder) {
  // Equal due times: the order the waits began.
  for (const char* name : {"a", "b", "c", "d"})
    sched.Start(&ownerA, WaitOnce(&trace, name, Kind::Game, 1, &destroyed));
  // Due earlier though queued later.
  sched.Start(&ownerA, WaitOnce(&trace, "early", Kind::Game, 0.5f, &destroyed));
  Frame(1);
  EXPECT_EQ(trace, (Trace{"early", "a", "b", "c", "d"}));

  // The same due time reached from different start times: queue order still decides.
  trace.clear();
  sched.Start(&ownerA, WaitOnce(&trace, "first", Kind::Game, 1, &destroyed));
  Frame(0.5f);
  sched.Start(&ownerA, WaitOnce(&trace, "second", Kind::Game, 0.5f, &destroyed));
  Frame(0.5f);
  EXPECT_EQ(trace, (Trace{"first", "second"}));

  // Between kinds: next-frame and done completions, then game time, then real time.
  trace.clear();
  sched.Start(&ownerA, WaitOnce(&trace, "real", Kind::Real, 0, &destroyed));
  sched.Start(&ownerA, WaitOnce(&trace, "game", Kind::Game, 0, &destroyed));
  sched.Start(&ownerA, WaitOnce(&trace, "done", Kind::Done, 0, &destroyed));
  sched.Start(&ownerA, WaitOnce(&trace, "frame", Kind::Frame, 0, &destroyed));
  Frame();
  EXPECT_EQ(trace, (Trace{"done", "frame", "game", "real"}));
}

TEST_F(RoutineTest, ManyStoppedLongWaitsLeaveTheQueuesWorking) {
  // Enough stopped entries to make the scheduler drop them, interleaved with live ones.
  std::vector<RoutineHandle> live;
  for (int round = 0; round < 4; ++round) {
    std::vector<RoutineHandle> doomed;
    for (int i = 0; i < 100; ++i) {
      doomed.push_back(
          sched.Start(&ownerB, WaitOnce(&trace, "never", Kind::Game, 100, &destroyed)));
      doomed.push_back(sched.Start(&ownerB, WaitOnce(&trace, "never", Kind::Frame, 0, &destroyed)));
    }
    live.push_back(sched.Start(&ownerA, WaitOnce(&trace, std::to_string(round), Kind::Game,
                                                 1.0f + 0.25f * round, &destroyed)));
    for (RoutineHandle h : doomed) sched.Stop(h);
    Frame(0.125f);
  }
  EXPECT_EQ(sched.Count(), 4);
  for (int i = 0; i < 16; ++i) Frame(0.125f);
  EXPECT_EQ(trace, (Trace{"0", "1", "2", "3"}));
  EXPECT_EQ(sched.Count(), 0);
}

TEST_F(RoutineTest, CompletionResumesItsWaitersInTheTickAfterMarkDone) {
  Completion c;
  sched.Start(&ownerA, AwaitCompletion(&trace, "x", &c, &destroyed));
  sched.Start(&ownerA, AwaitCompletion(&trace, "y", &c, &destroyed));
  Frame();
  Frame();
  EXPECT_FALSE(c.IsDone());
  EXPECT_EQ(trace, (Trace{"x:waiting", "y:waiting"}));

  // Marked done by another routine during a Tick: the waiters go in the next one.
  Routine marker = Act(
      &trace, "marker", [] {}, [&] { c.MarkDone(); });
  sched.Start(&ownerB, std::move(marker));
  Frame();
  EXPECT_TRUE(c.IsDone());
  EXPECT_EQ(trace.size(), 2u);
  Frame();
  EXPECT_EQ(trace, (Trace{"x:waiting", "y:waiting", "x:done", "y:done", "marker:end"}));
  c.MarkDone();  // again: nothing
  EXPECT_EQ(sched.Count(), 0);
}

TEST_F(RoutineTest, CompletionMarkedDoneBeforeStartResumesAtTheNextTick) {
  Completion c;
  Routine r = AwaitCompletion(&trace, "x", &c, &destroyed);
  c.MarkDone();
  EXPECT_EQ(trace, (Trace{"x:waiting"}));
  sched.Start(&ownerA, std::move(r));
  Frame();
  EXPECT_EQ(trace, (Trace{"x:waiting", "x:done"}));
}

TEST_F(RoutineTest, DestroyingAnAwaitedCompletionEndsItsWaiters) {
  RoutineHandle started;
  {
    Completion c;
    started = sched.Start(&ownerA, AwaitCompletion(&trace, "x", &c, &destroyed));
    Frame();
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(sched.IsRunning(started));
  EXPECT_EQ(sched.Count(), 0);

  // The same before Start: Start gets a routine with nothing left to wait for.
  Routine unstarted;
  {
    Completion c;
    unstarted = AwaitCompletion(&trace, "y", &c, &destroyed);
  }
  EXPECT_TRUE(sched.Start(&ownerA, std::move(unstarted)).IsEmpty());
  EXPECT_EQ(destroyed, 2);
  Frame();
  EXPECT_EQ(trace, (Trace{"x:waiting", "y:waiting"}));
}

TEST_F(RoutineTest, StoppedWaiterLeavesTheCompletionAlone) {
  auto c = std::make_unique<Completion>();
  RoutineHandle h = sched.Start(&ownerA, AwaitCompletion(&trace, "x", c.get(), &destroyed));
  Routine unstarted = AwaitCompletion(&trace, "y", c.get(), &destroyed);
  sched.Stop(h);
  unstarted = Routine{};
  EXPECT_EQ(destroyed, 2);
  c->MarkDone();
  c.reset();
  Frame();
  EXPECT_EQ(trace, (Trace{"x:waiting", "y:waiting"}));
}

TEST_F(RoutineTest, DestroyingTheSchedulerDestroysItsRoutines) {
  {
    RoutineScheduler local;
    local.Start(&ownerA, Steps(&trace, "a", 3, &destroyed));
    local.Start(&ownerB, WaitOnce(&trace, "b", Kind::Real, 1, &destroyed));
  }
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RoutineTest, ScopedSchedulerInstallsAndRestores) {
  EXPECT_EQ(&RoutineScheduler::Current(), &sched);
  RoutineScheduler inner;
  {
    ScopedScheduler s(inner);
    EXPECT_EQ(&RoutineScheduler::Current(), &inner);
  }
  EXPECT_EQ(&RoutineScheduler::Current(), &sched);
}

TEST_F(RoutineTest, TickFromInsideAStepIsRefused) {
  LogCapture log;
  Routine r = Act(
      &trace, "r", [] {}, [this] { sched.Tick(); });
  sched.Start(&ownerA, std::move(r));
  Frame();
  Frame();
  EXPECT_EQ(log.Count("RoutineScheduler::Tick called from inside a routine step; ignored",
                      LogLevel::Error),
            1);
  EXPECT_EQ(trace, (Trace{"r:end"}));
}

}  // namespace
}  // namespace engine
