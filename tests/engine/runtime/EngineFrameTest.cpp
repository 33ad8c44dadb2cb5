// The engine between frames and within one: when it next needs a frame (what moves, what waits,
// at which time scale), the order of the frame's phases with the services phase before routines
// resume, and the engine and world that must exist before anything asks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/Tween.h"
#include "tests/support/TempContent.h"

namespace engine {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

Routine WaitGame(float seconds) { co_await WaitForSeconds(seconds); }
Routine WaitReal(float seconds) { co_await WaitForSecondsRealtime(seconds); }
Routine WaitFrames() {
  for (;;) co_await NextFrame();
}
Routine WaitDone(Completion* c, std::vector<std::string>* trace) {
  co_await WaitFor(*c);
  trace->push_back("routine");
}

// Public: the cases below set the engine up from outside.
class EngineFrameTest : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    engine.reset();
    Time::setTimeScale(1);
  }
  // A new run, after the old engine has gone (each installs itself while it lives).
  void Fresh() {
    TearDown();
    Engine::Options o;
    o.contentDir = content.dir();
    o.buildList = {"A"};
    engine = std::make_unique<Engine>(o);
    Step();
  }
  void Step() { engine->Step(1.0f / 60, {}); }
  void Start(Routine r) { engine->routines().Start(this, std::move(r)); }

  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
  float value = 0;
};

TEST_F(EngineFrameTest, SaysWhenItNextNeedsAFrame) {
  const struct {
    const char* what;
    std::function<void(EngineFrameTest&)> setUp;
    double seconds;
  } cases[] = {
      {"nothing moves or waits", [](EngineFrameTest&) {}, kNever},
      {"a tween runs",
       [](EngineFrameTest& t) {
         t.engine->tweens().To(
             &t.value, [&t] { return t.value; }, [&t](float v) { t.value = v; }, 1.0f, 5);
       },
       0},
      {"a routine waits for the next frame", [](EngineFrameTest& t) { t.Start(WaitFrames()); }, 0},
      {"a routine waits 2 s of game time", [](EngineFrameTest& t) { t.Start(WaitGame(2)); }, 2},
      {"... at half speed",
       [](EngineFrameTest& t) {
         Time::setTimeScale(0.5f);
         t.Start(WaitGame(2));
       },
       4},
      {"... with the game paused",
       [](EngineFrameTest& t) {
         Time::setTimeScale(0);
         t.Start(WaitGame(2));
       },
       kNever},
      {"a routine waits 3 s of real time, paused or not",
       [](EngineFrameTest& t) {
         Time::setTimeScale(0);
         t.Start(WaitReal(3));
       },
       3},
      {"the earlier of two waits",
       [](EngineFrameTest& t) {
         t.Start(WaitReal(3));
         t.Start(WaitGame(1.5f));
       },
       1.5},
      {"a scene load is pending", [](EngineFrameTest& t) { t.engine->world().scenes().Load("A"); },
       0},
      {"a new component waits for its first frame",
       [](EngineFrameTest& t) { t.engine->world().CreateObject("New")->AddComponent<Component>(); },
       0},
      {"a frame asked for at a game time",
       [](EngineFrameTest& t) { t.engine->world().RequestFrameAt(Time::time() + 5); }, 5},
      {"a frame asked for at a real time",
       [](EngineFrameTest& t) {
         t.engine->world().RequestFrameAtRealtime(Time::realtimeSinceStartup() + 0.25);
       },
       0.25},
      {"a wake query", [](EngineFrameTest& t) { t.engine->AddWakeQuery([] { return 0.7; }); }, 0.7},
      {"a wake query with no answer",
       [](EngineFrameTest& t) { t.engine->AddWakeQuery([] { return std::nan(""); }); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.setUp(*this);
    const double s = engine->SecondsUntilNextFrame();
    if (c.seconds == kNever)
      EXPECT_EQ(s, kNever);
    else
      EXPECT_NEAR(s, c.seconds, 1e-4);
  }
}

// A wait that has come is met by the frame after its time and then no longer counts; a request
// for a frame holds through frames that come before its time.
TEST_F(EngineFrameTest, AWaitThatHasComeCountsNoLonger) {
  Start(WaitReal(0.125f));
  // Summed as the clock sums its frames, so the second frame lands on it exactly.
  engine->world().RequestFrameAtRealtime(Time::realtimeSinceStartup() + 0.125 + 0.125);
  EXPECT_NEAR(engine->SecondsUntilNextFrame(), 0.125, 1e-9);
  engine->Step(0.125f, {});  // the routine ends in this frame
  EXPECT_EQ(engine->routines().Count(), 0);
  EXPECT_NEAR(engine->SecondsUntilNextFrame(), 0.125, 1e-9);
  engine->Step(0.125f, {});  // exactly at the requested time: one more frame
  EXPECT_EQ(engine->SecondsUntilNextFrame(), 0);
  Step();
  EXPECT_EQ(engine->SecondsUntilNextFrame(), kNever);
}

// A frame that changed what is shown is followed by one more: code that read the scene from
// OnFrame before the change was made sees it then.
TEST_F(EngineFrameTest, AFrameThatChangedTheSceneIsFollowedByOneMore) {
  SceneObject* thing = engine->world().CreateObject("Thing");
  bool move = true;
  engine->AddSystem(FramePhase::AfterRoutines, [&] {
    if (move) thing->transform().SetLocalPosition({1, 2, 3});
  });
  Step();
  EXPECT_EQ(engine->SecondsUntilNextFrame(), 0);
  move = false;
  Step();
  EXPECT_EQ(engine->SecondsUntilNextFrame(), kNever);
}

// Services hand over what arrived before routines resume, so the routine that waited for it
// goes on in that same frame; the input phase comes first and the after-routines phase last.
TEST_F(EngineFrameTest, ServicesRunBeforeRoutinesResume) {
  std::vector<std::string> trace;
  Completion answer;
  Start(WaitDone(&answer, &trace));
  engine->AddSystem(FramePhase::AfterRoutines, [&] { trace.push_back("after routines"); });
  engine->AddSystem(FramePhase::Services, [&] {
    trace.push_back("services");
    answer.MarkDone();
  });
  engine->AddSystem(FramePhase::Input, [&] { trace.push_back("input"); });
  Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"input", "services", "routine", "after routines"}));
}

TEST(EngineCurrent, AskingWithNoneEndsTheProgramWithAReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_FALSE(Engine::HasCurrent());
  ASSERT_FALSE(World::HasCurrent());
  EXPECT_DEATH(Engine::Current(), "Engine::Current\\(\\) was called with no engine");
  EXPECT_DEATH(World::Current(), "World::Current\\(\\) was called with no world");
}

}  // namespace
}  // namespace engine
