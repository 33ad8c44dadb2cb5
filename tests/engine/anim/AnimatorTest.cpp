// Animators driven frame by frame: curves on descendants, sprite and colour tracks, events at
// their times (the end included), states by name, trigger transitions, Stop, hidden animators,
// and bad clip and controller files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/draw/Texture.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// Writes down the animation events it receives as "frame:what".
class Receiver final : public Component {
 public:
  // The frame number in front makes a comparison cover the time of an event as well as the order.
  // The first Step of a test is frame 1.
  std::vector<std::string> calls;
  Ref<Animator> stopOnDone;  // stops this animator from inside the event, as a skip would

  void Done() {
    calls.push_back(Format("{0}:Done", Time::frameCount()));
    // Comes after the entry is written, so the event that stops the animator is itself in the
    // list.
    if (stopOnDone) stopOnDone->Stop();
  }
  void Mark(const std::string& what) {
    calls.push_back(Format("{0}:{1}", Time::frameCount(), what));
  }
  void Amount(float v) { calls.push_back(Format("{0}:Amount {1}", Time::frameCount(), v)); }

  static void Reflect(TypeBuilder<Receiver>& t) {
    // These are the names a clip gives in "op". An event whose name no component on the object
    // offers ends in a warning instead of a call.
    t.Op("Done", &Receiver::Done).Op("Mark", &Receiver::Mark).Op("Amount", &Receiver::Amount);
  }
};

// The pad of a paw moves 2 units right per second, over one second.
constexpr const char* kMovePad = R"({"length": 1, "tracks": {
  "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]}}}})";

// Each test writes clip and controller files to a temporary folder, loads the controller, puts an
// animator on a small tree of objects and steps the engine by hand. The order matters: clips
// first, then the controller that names them, then MakeArm. Afterwards the test reads the pose,
// the animator's state, the receiver's list or the log.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs again for each test of the process, so registering the same name repeatedly has to be
    // accepted.
    RegisterComponent<Receiver>("Receiver");
    Engine::Options o;
    // The folder that Clip and Controller write to, so paths such as "anim/one.json" are found
    // there.
    o.contentDir = content.dir();
    engine = std::make_unique<Engine>(o);  // runs UpdateAnimators once per frame
  }

  // A step of 0.25 has an exact binary value, so four frames add up to exactly 1 and an event at
  // 0.25, 0.5 or 1 is not missed through rounding.
  void Frames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) engine->Step(dt, {});
  }
  // Only writes the file. It is read when a controller that names it is loaded, so call this
  // before Controller.
  void Clip(const std::string& name, const std::string& json) {
    content.Write("anim/" + name + ".json", json);
  }
  // The file name is fixed, so a second call in the same test would overwrite the first
  // controller's file.
  std::shared_ptr<AnimatorController> Controller(const std::string& json) {
    content.Write("anim/test.controller.json", json);
    auto c = AssetStore::Load<AnimatorController>("anim/test.controller.json");
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing. A
    // test therefore goes on with a null controller.
    EXPECT_NE(c, nullptr);
    return c;
  }
  // One state "S" playing the clip.
  std::shared_ptr<AnimatorController> OneState(const std::string& clipJson) {
    Clip("one", clipJson);
    return Controller(R"({"states": [{"name": "S", "clip": "anim/one.json"}]})");
  }

  // "Arm" with the child "Paw", which has the child "Pad"; the animator sits on Arm.
  Animator* MakeArm(std::shared_ptr<AnimatorController> controller, bool playOnShow = true) {
    arm = engine->world().CreateObject("Arm");
    paw = engine->world().CreateObject("Paw", &arm->transform());
    pad = engine->world().CreateObject("Pad", &paw->transform());
    receiver = arm->AddComponent<Receiver>();
    Animator* a = arm->AddComponent<Animator>();
    // Set before the controller arrives, because with playOnShow on the default state is entered
    // at once and not at the next frame.
    a->playOnShow = playOnShow;
    a->SetController(std::move(controller));
    return a;
  }

  // Declared before the engine and so destroyed after it: the engine never outlives the owner of
  // its content folder.
  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
  // The world owns these objects. The pointers are null until MakeArm has run and hold only as
  // long as the engine does.
  SceneObject* arm = nullptr;
  SceneObject* paw = nullptr;
  SceneObject* pad = nullptr;
  Receiver* receiver = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(AnimatorTest, CurvesMoveADescendantAlongTheClipAndLeaveTheRestAlone) {
  // In each key the last two numbers equal the slope of the straight line to the other key, such
  // as 90 per second for z, so the curve is that line and 0.25 s gives 22.5. The empty path means
  // the animated object itself.
  Clip("arm", R"({"length": 1, "tracks": {
    "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]},
                "localEulerAngles": {"z": [[0, 0, 90, 90], [1, 90, 90, 90]]}},
    "": {"localScale": {"y": [[0, 1, 1, 1], [1, 2, 1, 1]]}}}})");
  content.Write("anim/arm.controller.json",
                R"({"states": [{"name": "Reach", "clip": "anim/arm.json"}]})");
  // A scene file, so that the controller also comes through the component's field.
  content.Write("scenes/s.json", R"({"objects": [{"name": "Arm",
    "components": [{"type": "Animator", "fields": {"controller": "anim/arm.controller.json"}}],
    "children": [{"name": "Pad", "position": [5, 0, 0]},
                 {"name": "Paw", "children": [{"name": "Pad", "position": [0, 7, 0]}]}]}]})");
  engine->world().scenes().SetBuildList({"s"});
  engine->world().scenes().Load("s");
  Frames(1, 0);  // loads the scene; a frame of no time moves nothing
  SceneObject* root = engine->world().objects().front().get();
  // A decoy: this Pad comes first in the tree but hangs directly under Arm, so a search by name
  // alone would move it.
  Transform& wrongPad = *root->transform().GetChild(0);
  Transform& target = *root->transform().GetChild(1)->GetChild(0);
  auto* animator = root->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->currentState(), "Reach");

  struct At {
    float time, x, z, scaleY;
  };
  // The table holds times since the start while Frames takes a step, so the difference is passed
  // on. The last row goes to 1.5 s, past the clip's end, and expects the values of 1 s.
  float elapsed = 0;
  for (At at : {At{0.25f, 0.5f, 22.5f, 1.25f}, At{0.5f, 1, 45, 1.5f}, At{1, 2, 90, 2},
                At{1.5f, 2, 90, 2}}) {
    Frames(1, at.time - elapsed);
    elapsed = at.time;
    SCOPED_TRACE(at.time);
    EXPECT_NEAR(target.localPosition().x, at.x, 1e-5);
    EXPECT_FLOAT_EQ(target.localPosition().y, 7) << "an untracked component stays";
    EXPECT_NEAR(target.localEulerAngles().z, at.z, 1e-3);
    EXPECT_NEAR(root->transform().localScale().y, at.scaleY, 1e-5);
    EXPECT_FLOAT_EQ(root->transform().localScale().x, 1);
  }
  EXPECT_EQ(wrongPad.localPosition(), (Vec3{5, 0, 0})) << "only the object at the path moves";
  EXPECT_FALSE(animator->IsPlaying()) << "a non-looping clip holds at its end";
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1);

  // The held pose is set again every frame, so it wins over other changes...
  target.SetLocalPosition({9, 7, 0});
  Frames(1);
  EXPECT_NEAR(target.localPosition().x, 2, 1e-5);
  // ...but setting unchanged values does not ask for a new drawing.
  std::uint64_t before = engine->world().changes().Value();
  Frames(3);
  EXPECT_EQ(engine->world().changes().Value(), before);
}

TEST_F(AnimatorTest, LoopingClipStartsOverAtItsEnd) {
  Animator* a = MakeArm(OneState(R"({"length": 1, "loop": true, "tracks": {
    "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]}}}})"));
  // Five frames make 1.25 s. The pose comes from the 0.25 s into the second pass, so x is 0.5,
  // while normalizedTime keeps counting whole passes.
  Frames(5);
  EXPECT_NEAR(pad->transform().localPosition().x, 0.5f, 1e-5);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1.25f);
}

TEST_F(AnimatorTest, SpriteAndColourTracksSetTheRenderer) {
  // One red and one blue pixel, so that the colour read back later shows which picture is in use.
  for (auto [file, pixel] : {std::pair{"bear/open.png", Color32(255, 0, 0)},
                             std::pair{"bear/closed.png", Color32(0, 0, 255)}}) {
    Texture t(1, 1, {pixel});
    std::filesystem::create_directories(content.dir() + "/bear");
    ASSERT_TRUE(SavePng(t, content.dir() + "/" + file));
  }
  // The sprite keys are out of order on purpose: the later one is written first and must still
  // take effect second. Alpha rises by 2 per second and reaches 1 at 0.5 s.
  Animator* a = MakeArm(OneState(R"({"length": 1, "tracks": {"Paw": {
    "sprite": [{"time": 0.5, "sprite": "bear/closed.png"}, {"time": 0, "sprite": "bear/open.png"}],
    "color": {"a": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}}})"));
  auto* renderer = paw->AddComponent<SpriteRenderer>();
  renderer->SetColor({0.2f, 0.4f, 0.6f, 1});
  a->Play("S");  // binds again, now that the renderer is there
  auto open = AssetStore::Load<Sprite>("bear/open.png");
  auto closed = AssetStore::Load<Sprite>("bear/closed.png");
  ASSERT_TRUE(open && closed);

  Frames(1);
  // Compares the objects and not their pictures, so the track has to use the same sprite that the
  // store hands out here.
  EXPECT_EQ(renderer->sprite(), open);
  EXPECT_NEAR(renderer->color().a, 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(renderer->color().g, 0.4f) << "untracked channels stay";
  Frames(1);
  EXPECT_EQ(renderer->sprite(), closed) << "a key swaps at exactly its time";
  EXPECT_EQ(renderer->sprite()->texture->GetPixel(0, 0), Color32(0, 0, 255));
  EXPECT_FLOAT_EQ(renderer->color().a, 1);
  // Past the last key of both tracks; the last sprite simply stays.
  Frames(1);
  EXPECT_EQ(renderer->sprite(), closed);
}

struct EventCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  const char* clip;
  float dt;
  int frames;
  Calls expected;  // "frame:mark"
};

// GoogleTest finds this function by the argument's type and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// AnimatorTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AnimatorEventTest : public AnimatorTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimatorEventTest, EachEventFiresOnceWhenTimePassesIt) {
  const EventCase& c = GetParam();
  MakeArm(OneState(c.clip));
  Frames(c.frames, c.dt);
  EXPECT_EQ(receiver->calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, AnimatorEventTest,
    ::testing::Values(
        EventCase{"StartMiddleAndEnd",
                  R"({"length": 1, "events": [{"time": 1, "op": "Mark", "arg": "end"},
                     {"time": 0, "op": "Mark", "arg": "start"}, {"time": 0.5, "op": "Mark", "arg": "mid"}]})",
                  0.25f, 8, Calls{"1:start", "2:mid", "4:end"}},
        EventCase{"FramesThatOverstepTheEnd",
                  R"({"length": 1, "events": [{"time": 0.5, "op": "Mark", "arg": "mid"},
                     {"time": 1, "op": "Mark", "arg": "end"}]})",
                  0.3f, 6, Calls{"2:mid", "4:end"}},
        EventCase{"LengthFromTheLastEvent",
                  R"({"events": [{"time": 0.75, "op": "Mark", "arg": "end"}]})", 0.5f, 4,
                  Calls{"2:end"}},
        EventCase{
            "EveryPassOfALoop",
            R"({"length": 1, "loop": true, "events": [{"time": 0, "op": "Mark", "arg": "start"},
                     {"time": 1, "op": "Mark", "arg": "end"}]})",
            0.25f, 8, Calls{"1:start", "4:end", "4:start", "8:end", "8:start"}},
        EventCase{
            "SeveralPassesInOneLongFrame",
            R"({"length": 0.25, "loop": true, "events": [{"time": 0.1, "op": "Mark", "arg": "x"}]})",
            0.6f, 1, Calls{"1:x", "1:x", "1:x"}},
        EventCase{"ArgumentsOfOtherKinds",
                  R"({"length": 1, "events": [{"time": 0.25, "op": "Amount", "arg": 3},
                     {"time": 0.5, "op": "Amount", "arg": 0.5}, {"time": 0.5, "op": "Done"}]})",
                  0.25f, 3, Calls{"1:Amount 3", "2:Amount 0.5", "2:Done"}}),
    [](const ::testing::TestParamInfo<EventCase>& i) { return std::string(i.param.name); });

TEST_F(AnimatorTest, EventsReachEveryComponentOfTheAnimatedObjectOnly) {
  Animator* a = MakeArm(OneState(R"({"length": 1, "loop": true, "events": [
    {"time": 0.5, "op": "Done"}, {"time": 0.75, "op": "NobodyHasThis"}]})"));
  auto* second = arm->AddComponent<Receiver>();
  // Sits on a child, so nothing may arrive here: events do not travel down the tree.
  auto* onChild = paw->AddComponent<Receiver>();
  second->SetEnabled(false);
  LogCapture log;
  // Two seconds, so two passes. Done is due at 0.5 s and 1.5 s, which are frames 2 and 6, and the
  // event without a taker comes up twice as well.
  Frames(8);
  EXPECT_EQ(receiver->calls, (Calls{"2:Done", "6:Done"}));
  EXPECT_EQ(second->calls, (Calls{"2:Done", "6:Done"})) << "disabled components receive events too";
  EXPECT_TRUE(onChild->calls.empty());
  EXPECT_EQ(log.CountContaining("NobodyHasThis", LogLevel::Warning), 1)
      << "warned once, not per pass";
  EXPECT_TRUE(a->IsPlaying());
}

TEST_F(AnimatorTest, AnEndEventThatStopsTheAnimatorFiresOnceAndKeepsThePose) {
  // The jingle's way out: the last event of the clip stops the animation that sent it.
  Animator* a = MakeArm(OneState(R"({"length": 1, "tracks": {
    "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]}}},
    "events": [{"time": 1, "op": "Done"}, {"time": 1, "op": "Mark", "arg": "after the stop"}]})"));
  // From now on the first event of the end calls Stop while the animator is still working through
  // its events.
  receiver->stopOnDone = a;
  // The times are 0.4, 0.8 and 1.2, so both end events fall in frame 3. The stop must drop the
  // second one but still leave the pad at the end value of 2.
  Frames(3, 0.4f);
  EXPECT_EQ(receiver->calls, (Calls{"3:Done"})) << "a stop inside an event drops the rest";
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_NEAR(pad->transform().localPosition().x, 2, 1e-5);
  // Checks that the stopped clip does not send its end event again.
  Frames(4);
  EXPECT_EQ(receiver->calls.size(), 1u);
}

TEST_F(AnimatorTest, PlayByNameRestartsTheState) {
  Clip("move", kMovePad);
  Clip("mark", R"({"length": 1, "events": [{"time": 0, "op": "Mark", "arg": "begin"}]})");
  // Rest comes first and so is the default, but playOnShow is off and even the default is not
  // entered.
  Animator* a = MakeArm(Controller(R"({"states": [{"name": "Rest"},
    {"name": "Move", "clip": "anim/move.json"}, {"name": "Flag", "clip": "anim/mark.json"}]})"),
                        false);
  EXPECT_EQ(a->currentState(), "") << "playOnShow off: nothing plays until asked";
  Frames(1);
  EXPECT_EQ(pad->transform().localPosition().x, 0);

  a->Play("Move");
  // Half a second at 2 units per second puts the pad at 1.
  Frames(2);
  EXPECT_NEAR(pad->transform().localPosition().x, 1, 1e-5);
  // Playing the state it is already in counts as a new start, so the time goes back to 0 at once,
  // before any frame.
  a->Play("Move");
  EXPECT_EQ(a->currentState(), "Move");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0);
  Frames(1);
  EXPECT_NEAR(pad->transform().localPosition().x, 0.5f, 1e-5) << "from time 0 again";

  // Four frames have run by now, so the two starts fall in frames 5 and 6.
  a->Play("Flag");
  Frames(1);
  a->Play("Flag");
  Frames(1);
  EXPECT_EQ(receiver->calls, (Calls{"5:begin", "6:begin"})) << "the event at 0 fires on each start";

  LogCapture log;
  // An unknown name only warns; the state that was current stays.
  a->Play("Nowhere");
  EXPECT_EQ(log.CountContaining("Nowhere", LogLevel::Warning), 1);
  EXPECT_EQ(a->currentState(), "Flag");
}

TEST_F(AnimatorTest, TriggersMoveBetweenStates) {
  // A bear arm: idles, deals, uncovers, and goes back to idling after each.
  Clip("idle", R"({"length": 1, "loop": true})");
  Clip("deal", R"({"length": 0.5, "events": [{"time": 0.5, "op": "Mark", "arg": "dealt"}]})");
  Clip("uncover", R"({"length": 0.5})");
  // Deal is listed first, so "default" is what makes Idle the start. A deal can begin from any
  // state, an uncover only from Idle.
  Animator* a = MakeArm(Controller(R"({"type": "AnimatorController", "default": "Idle",
    "states": [{"name": "Deal", "clip": "anim/deal.json", "next": "Idle"},
               {"name": "Idle", "clip": "anim/idle.json"},
               {"name": "Uncover", "clip": "anim/uncover.json", "next": "Idle"}],
    "transitions": [{"from": "any", "trigger": "deal", "to": "Deal"},
                    {"from": "Idle", "trigger": "uncover", "to": "Uncover"}]})"));
  EXPECT_EQ(a->currentState(), "Idle");
  Frames(1);

  a->SetTrigger("deal");
  EXPECT_EQ(a->currentState(), "Idle") << "taken at the next update";
  Frames(1);
  EXPECT_EQ(a->currentState(), "Deal");
  EXPECT_FALSE(a->IsTriggerSet("deal"));
  // One frame of 0.25 s in a clip of 0.5 s.
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f) << "the frame of the transition already advances";

  a->SetTrigger("uncover");  // no transition from Deal: waits
  Frames(1);
  EXPECT_EQ(a->currentState(), "Idle") << "the clip's end leads to its next state";
  EXPECT_TRUE(a->IsTriggerSet("uncover"));
  // Reaching Idle by the clip's end did not use the waiting trigger in the same frame. It is taken
  // one frame later and cleared by that.
  Frames(1);
  EXPECT_EQ(a->currentState(), "Uncover");
  EXPECT_FALSE(a->IsTriggerSet("uncover"));
  // Uncover already has 0.25 s behind it, so the first of these frames ends it and the second
  // plays Idle.
  Frames(2);
  EXPECT_EQ(a->currentState(), "Idle");

  // "any" includes the current state, which starts over.
  a->SetTrigger("deal");
  Frames(1);
  // Set while Deal is halfway. Without a new start the next frame would reach 0.5 s and log a
  // second "dealt".
  a->SetTrigger("deal");
  Frames(1);
  EXPECT_EQ(a->currentState(), "Deal");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f);
  EXPECT_EQ(receiver->calls, (Calls{"3:dealt"})) << "the restarted deal has not reached its end";

  // A reset trigger is gone for good.
  a->SetTrigger("uncover");
  a->ResetTrigger("uncover");
  // The first frame ends Deal and leads to Idle; the other two would take the uncover trigger
  // there if it were still set.
  Frames(3);
  EXPECT_EQ(a->currentState(), "Idle");

  LogCapture log;
  // No transition of this controller uses this name. Setting it twice still warns only once.
  a->SetTrigger("jump");
  a->SetTrigger("jump");
  EXPECT_EQ(log.CountContaining("'jump'", LogLevel::Warning), 1);
}

// The main loop sleeps while no animator will change anything: a held pose, or a set trigger
// that leads nowhere from the current state, needs no frames; a state just entered, one that
// plays, or a trigger that leads out of the current state does.
TEST_F(AnimatorTest, OnlyAnAnimatorThatWillChangeSomethingNeedsFrames) {
  Clip("hold", R"({"length": 0.5})");
  Clip("go", R"({"length": 0.5})");
  Animator* a = MakeArm(Controller(R"({"default": "Hold",
    "states": [{"name": "Hold", "clip": "anim/hold.json"},
               {"name": "Go", "clip": "anim/go.json", "next": "Hold"}],
    "transitions": [{"from": "Hold", "trigger": "go", "to": "Go"},
                    {"from": "Go", "trigger": "back", "to": "Hold"}]})"));
  // Asks about the whole world, which holds a single animator here.
  auto needs = [&] { return AnimatorsNeedFrames(engine->world()); };
  EXPECT_TRUE(needs()) << "just entered";
  // Two frames are the whole 0.5 s of Hold. It has no next state, so nothing changes from here on.
  Frames(2);
  EXPECT_FALSE(needs()) << "holds its pose";
  a->SetTrigger("back");
  EXPECT_FALSE(needs()) << "no way out of Hold with this trigger";
  a->ResetTrigger("back");
  a->SetTrigger("go");
  EXPECT_TRUE(needs());
  Frames(1);
  EXPECT_EQ(a->currentState(), "Go");
  EXPECT_TRUE(needs()) << "plays";
  // The first frame ends Go and enters Hold, and the other two play Hold to its end, so the
  // animator is at rest again.
  Frames(3);
  EXPECT_EQ(a->currentState(), "Hold");
  EXPECT_FALSE(needs());
  // Stopped before any frame has run: Stop also cancels the need that entering a state had raised.
  a->Play("Go");
  a->Stop();
  EXPECT_FALSE(needs()) << "stopped";
}

TEST_F(AnimatorTest, TimeLeftAtAClipsEndCarriesIntoTheNextState) {
  Clip("short", R"({"length": 0.5})");
  Clip("long",
       R"({"length": 1, "loop": true, "events": [{"time": 0, "op": "Mark", "arg": "next"}]})");
  Animator* a = MakeArm(Controller(R"({"states": [
    {"name": "Short", "clip": "anim/short.json", "next": "Empty"},
    {"name": "Empty", "next": "Long"}, {"name": "Long", "clip": "anim/long.json"}]})"));
  // Together 0.6 s: Short uses 0.5, Empty uses nothing, and the 0.1 left over goes into Long. Its
  // event at 0 therefore fires in the same frame 2.
  Frames(2, 0.3f);
  EXPECT_EQ(a->currentState(), "Long") << "an empty state ends at once";
  EXPECT_NEAR(a->normalizedTime(), 0.1f, 1e-5);
  EXPECT_EQ(receiver->calls, (Calls{"2:next"}));
}

TEST_F(AnimatorTest, StopEndsSamplingAndEventsUntilPlay) {
  Clip("move", R"({"length": 1, "loop": true, "tracks": {
    "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]}}},
    "events": [{"time": 0.5, "op": "Done"}]})");
  // The transition names no "from", so it applies in any state, and only the stop can hold it
  // back.
  Animator* a = MakeArm(Controller(R"({"states": [{"name": "Move", "clip": "anim/move.json"}],
    "transitions": [{"trigger": "again", "to": "Move"}]})"));
  Frames(1);
  a->Stop();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(a->currentState(), "Move");
  a->SetTrigger("again");
  // Two more seconds, in which a running clip would have sent Done twice and taken the trigger.
  Frames(8);
  EXPECT_NEAR(pad->transform().localPosition().x, 0.5f, 1e-5) << "the pose stays";
  // Unlike the held pose of a finished clip, which is written again every frame, a stopped
  // animator leaves this value alone.
  pad->transform().SetLocalPosition({3, 0, 0});
  Frames(1);
  EXPECT_EQ(pad->transform().localPosition().x, 3) << "nothing is sampled any more";
  EXPECT_TRUE(receiver->calls.empty());
  EXPECT_TRUE(a->IsTriggerSet("again")) << "a stopped animator takes no transitions";

  a->Play("Move");
  // Ten frames have run before these, so the event at 0.5 s falls in frame 12. The trigger that
  // was waiting is gone by then and has not pushed the event back.
  Frames(2);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FALSE(a->IsTriggerSet("again"));
  EXPECT_EQ(receiver->calls, (Calls{"12:Done"}));
}

TEST_F(AnimatorTest, HiddenOrDisabledAnimatorsDoNotAdvance) {
  Animator* a = MakeArm(OneState(kMovePad), false);
  a->Play("S");
  Frames(1);
  arm->SetActive(false);
  // These frames must not count. The clip is one second long, so normalizedTime is the time in
  // seconds and stays at 0.25.
  Frames(3);
  EXPECT_NEAR(a->normalizedTime(), 0.25f, 1e-6);
  arm->SetActive(true);
  // With playOnShow off the clip goes on from 0.25 s to 0.5 s, where x is 1.
  Frames(1);
  EXPECT_NEAR(pad->transform().localPosition().x, 1, 1e-5) << "resumes where it was";

  // Switching off the component alone pauses it just as hiding the object does.
  a->SetEnabled(false);
  Frames(2);
  EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-6);

  // With playOnShow, showing it again starts the default state over.
  a->playOnShow = true;
  // playOnShow takes effect as the animator becomes active again, so the time is back at 0 before
  // any frame runs.
  a->SetEnabled(true);
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0);
  Frames(1);
  EXPECT_NEAR(pad->transform().localPosition().x, 0.5f, 1e-5);
}

TEST_F(AnimatorTest, MissingObjectOfATrackIsWarnedOnceAndTheOthersStillPlay) {
  LogCapture log;
  // The first track names an object that is not in the tree. Its key gives only a time and a
  // value, which is allowed.
  Animator* a = MakeArm(OneState(R"({"length": 1, "tracks": {
    "Paw/Claw": {"localPosition": {"x": [[0, 3]]}},
    "Paw/Pad": {"localPosition": {"x": [[0, 0, 2, 2], [1, 2, 2, 2]]}}}})"));
  Frames(1);
  // Play looks up the tracked objects again, a second chance for the warning, which must still
  // appear only once. It also starts over, so x is 0.5 after the next frame and not 1.
  a->Play("S");
  Frames(1);
  EXPECT_NEAR(pad->transform().localPosition().x, 0.5f, 1e-5);
  EXPECT_EQ(log.CountContaining("'Paw/Claw'", LogLevel::Warning), 1);
}

TEST_F(AnimatorTest, BadItemsOfAClipAreLoggedAndSkipped) {
  LogCapture log;
  // Ten bad items: unknown members at the top and inside a track, a component w, an empty key
  // list, an empty step in a path, text in place of keys, and events past the end, before 0,
  // without a time, or with a list as argument.
  auto clip = AnimationClip::Parse(R"({"length": 1, "speed": 2, "tracks": {
    "Paw": {"localPosition": {"x": [[0, 1]], "w": [[0, 1]]}, "tint": {}, "color": {"a": []}},
    "Paw//Pad": {"localScale": {"x": [[0, 1]]}},
    "": {"localScale": {"y": "fast"}}},
    "events": [{"time": 0.5, "op": "Done"}, {"time": 2, "op": "Late"}, {"time": -1, "op": "Early"},
               {"op": "NoTime"}, {"time": 0.1, "op": "Odd", "arg": [1]}]})",
                                   "anim/bad.json");
  ASSERT_NE(clip, nullptr);
  for (const char* what :
       {"speed", "> w", "tint", "> a", "Paw//Pad", "> y", "Late", "[2]", "[3]", "[4]"})
    EXPECT_EQ(log.CountContaining(what, LogLevel::Error), 1) << what;
  // Ten names above and ten errors in total, so nothing else was reported, and each message names
  // the file.
  EXPECT_EQ(log.CountContaining("anim/bad.json", LogLevel::Error), 10);
  ASSERT_EQ(clip->tracks().size(), 2u);
  // The order of the tracks is not relied on, so the one for Paw is looked up.
  const ClipTrack& paw = clip->tracks()[0].path == "Paw" ? clip->tracks()[0] : clip->tracks()[1];
  EXPECT_EQ(paw.path, "Paw");
  // The good x curve survives although w next to it was refused.
  EXPECT_TRUE(paw.localPosition.x.has_value());
  EXPECT_FALSE(paw.color.any());
  ASSERT_EQ(clip->events().size(), 1u);
  EXPECT_EQ(clip->events()[0].op, "Done");
  // The name is the file's name without folder and extension.
  EXPECT_EQ(clip->name(), "bad");

  std::string error;
  // A bad item is skipped, but a file that is no object at all gives null and an error text, as
  // does one that declares another type.
  EXPECT_EQ(AnimationClip::Parse("[1, 2]", "anim/list.json", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(AnimationClip::Parse(R"({"type": "AnimatorController"})", "anim/c.json", &error),
            nullptr);
}

TEST_F(AnimatorTest, BadItemsOfAControllerAreLoggedAndSkipped) {
  Clip("ok", R"({"length": 1})");
  // Eleven things are wrong here: the default, next Z, the speed, a second A, the reserved name
  // "any", a state without a name, B's missing clip, from Q, to Q, a transition without a trigger,
  // and the member "when".
  content.Write("anim/bad.controller.json", R"({"default": "Nowhere", "states": [
      {"name": "A", "clip": "anim/ok.json", "next": "Z", "speed": -1},
      {"name": "A"}, {"name": "any"}, {"clip": "anim/ok.json"},
      {"name": "B", "clip": "anim/missing.json"}],
    "transitions": [{"from": "A", "trigger": "go", "to": "B"}, {"from": "Q", "trigger": "go", "to": "B"},
                    {"trigger": "go", "to": "Q"}, {"to": "B"}, {"trigger": "back", "to": "A", "when": 1}]})");
  LogCapture log;
  auto c = AssetStore::Load<AnimatorController>("anim/bad.controller.json");
  ASSERT_NE(c, nullptr);
  EXPECT_GE(log.CountContaining("anim/bad.controller.json", LogLevel::Error), 11);
  EXPECT_EQ(log.CountContaining("missing.json", LogLevel::Error), 1);
  // A and B remain. B keeps its place without a clip, so a missing file costs only the clip and
  // not the state.
  ASSERT_EQ(c->states().size(), 2u);
  // -1 means no next state. The refused speed becomes 1 in the same way, and the unknown default
  // becomes the first state.
  EXPECT_EQ(c->states()[0].next, -1);
  EXPECT_EQ(c->states()[0].speed, 1);
  EXPECT_NE(c->states()[0].clip, nullptr);
  EXPECT_EQ(c->states()[1].clip, nullptr);
  EXPECT_EQ(c->defaultState(), 0);
  // Kept are the one from A to B and the one to A. The second has only an unknown member, which is
  // ignored, and its missing "from" means any state.
  ASSERT_EQ(c->transitions().size(), 2u);
  EXPECT_EQ(c->transitions()[0].from, 0);
  EXPECT_EQ(c->transitions()[1].from, AnimatorController::kAnyState);

  std::string error;
  // With no state there is nothing to fall back on, so the whole file is refused.
  content.Write("anim/empty.controller.json", R"({"states": []})");
  EXPECT_EQ(AssetStore::Load<AnimatorController>("anim/empty.controller.json", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(AssetStore::Load<AnimatorController>("anim/ok.json", &error), nullptr)
      << "a clip is no controller";
}

TEST_F(AnimatorTest, ALoopOfNoLengthIsRefusedAndPlaysOnce) {
  LogCapture log;
  Clip("flat", R"({"loop": true, "events": [{"time": 0, "op": "Done"}]})");
  auto clip = AnimationClip::Parse(R"({"loop": true, "events": [{"time": 0, "op": "Done"}]})",
                                   "anim/flat.json");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->loop());
  // Has to be counted before the controller below loads the file, since that reads the same text
  // under the same path and could log the message again.
  EXPECT_EQ(log.CountContaining("anim/flat.json: loop: a looping clip needs a length above 0 s",
                                LogLevel::Error),
            1);
  // Played, its event fires once instead of the passes of a loop of no length being counted.
  MakeArm(Controller(R"({"states": [{"name": "S", "clip": "anim/flat.json"}]})"));
  Frames(4);
  EXPECT_EQ(receiver->calls, (Calls{"1:Done"}));
}

TEST_F(AnimatorTest, AControllerOfManyStatesFindsEachByName) {
  // Each name is looked up once per state and twice per transition: by index, not by search.
  constexpr int kStates = 20000;
  std::string states, transitions;
  // Builds a ring: state i leads to i + 1 and the last one back to 0, while transition i runs the
  // other way, from i + 1 to i.
  for (int i = 0; i < kStates; ++i) {
    const std::string name = "s" + std::to_string(i),
                      next = "s" + std::to_string((i + 1) % kStates);
    // The comma goes in front of each entry but the first, because JSON allows none after the
    // last.
    states +=
        (i ? "," : "") + std::string(R"({"name": ")") + name + R"(", "next": ")" + next + "\"}";
    transitions += (i ? "," : "") + std::string(R"({"from": ")") + next +
                   R"(", "trigger": "t", "to": ")" + name + "\"}";
  }
  // That makes 60,000 lookups. Searching through 10,000 names on average would take about 600
  // million comparisons. No time limit is checked, so a slow lookup shows only in how long the
  // test runs.
  auto c = Controller(R"({"states": [)" + states + R"(], "transitions": [)" + transitions + "]}");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->states().size(), static_cast<std::size_t>(kStates));
  ASSERT_EQ(c->transitions().size(), static_cast<std::size_t>(kStates));
  // The ends and the middle are enough to check; the last index covers the step back to state 0.
  for (int i : {0, 1, kStates / 2, kStates - 1}) {
    EXPECT_EQ(c->FindState("s" + std::to_string(i)), i);
    EXPECT_EQ(c->states()[static_cast<std::size_t>(i)].next, (i + 1) % kStates);
    EXPECT_EQ(c->transitions()[static_cast<std::size_t>(i)].from, (i + 1) % kStates);
    EXPECT_EQ(c->transitions()[static_cast<std::size_t>(i)].to, i);
  }
  // An unknown name gives -1, the same value that marks a state without a next one.
  EXPECT_EQ(c->FindState("s-1"), -1);
}

}  // namespace
