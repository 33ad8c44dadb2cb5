// Value tweens, punches and sequences driven frame by frame through a manager of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// The values the tweens animate; each field's address is its target key.
struct Values {
  float f = 0;
  Vec3 v;
  Color c;
  Quat q;
};

class TweenTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TweenSettings::defaultEase = savedEase_;
    Time::Reset();
  }

  // Advances both clocks by dt.
  void Step(float dt) { tweens().Update(dt, dt); }
  // One frame of the main loop: the clock, then the tweens.
  void Frame(float dt) {
    Time::BeginFrame(dt);
    tweens().Update(Time::deltaTime(), Time::unscaledDeltaTime());
  }
  TweenManager& tweens() { return scope_.manager(); }

  ValueTween<float> TweenF(float end, float duration) {
    return TweenTo(
        &values.f, [this] { return values.f; }, [this](float x) { values.f = x; }, end, duration);
  }
  ValueTween<Vec3> TweenV(Vec3 end, float duration) {
    return TweenTo(
        &values.v, [this] { return values.v; }, [this](Vec3 x) { values.v = x; }, end, duration);
  }
  Tween PunchV(Vec3 offset, float duration, int vibrato, float elasticity) {
    return TweenPunch(
        &values.v, [this] { return values.v; }, [this](Vec3 x) { values.v = x; }, offset, duration,
        vibrato, elasticity);
  }

  Values values;

 private:
  ScopedTweenManager scope_;
  Ease savedEase_ = TweenSettings::defaultEase;
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---- value tweens ----

TEST_F(TweenTest, EasesFromStartToExactEndThenCompletes) {
  values.f = 2;
  std::vector<float> seenAtComplete;
  TweenF(0.3f, 1).SetEase(Ease::OutCubic).OnComplete([&] { seenAtComplete.push_back(values.f); });
  Step(0.25f);
  EXPECT_NEAR(values.f, 2 + (0.3f - 2) * 0.578125f, 1e-5f);
  Step(0.25f);
  EXPECT_NEAR(values.f, 2 + (0.3f - 2) * 0.875f, 1e-5f);
  Step(0.25f);
  EXPECT_TRUE(seenAtComplete.empty());
  Step(0.25f);
  // The end value is set exactly, before the callback, and the callback runs once.
  ASSERT_EQ(seenAtComplete.size(), 1u);
  EXPECT_EQ(seenAtComplete[0], 0.3f);
  EXPECT_EQ(values.f, 0.3f);
  Step(0.25f);
  EXPECT_EQ(seenAtComplete.size(), 1u);
  EXPECT_EQ(tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, DefaultEaseIsTheSettingWhenTheTweenIsMade) {
  EXPECT_EQ(TweenSettings::defaultEase, Ease::OutQuad);
  TweenSettings::defaultEase = Ease::OutCubic;
  TweenF(10, 1);
  TweenSettings::defaultEase = Ease::Linear;  // too late for the tween above
  Step(0.5f);
  EXPECT_NEAR(values.f, 8.75f, 1e-5f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  auto t = TweenF(10, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  Step(0.25f);
  EXPECT_EQ(values.f, 0);
  EXPECT_TRUE(t.IsActive());
  values.f = 4;  // changed by someone else during the delay
  Step(0.25f);
  EXPECT_NEAR(values.f, 4, 1e-5f);
  Step(0.5f);
  EXPECT_NEAR(values.f, 7, 1e-5f);
  // Time left over from the delay carries into the tween: 0.1 s of delay, 0.4 s of tween.
  KillTweens(&values.f);
  values.f = 0;
  TweenF(10, 1).SetEase(Ease::Linear).SetDelay(0.1f);
  Step(0.5f);
  EXPECT_NEAR(values.f, 4, 1e-4f);
}

TEST_F(TweenTest, DelaySurvivesFrameRounding) {
  // Three frames of 0.1 s add up to a little less than the float 0.3; the tween still starts.
  TweenF(10, 0).SetDelay(0.3f);
  for (int i = 0; i < 3; ++i) Step(0.1f);
  EXPECT_EQ(values.f, 10);
}

TEST_F(TweenTest, FromIsAppliedAtOnceAndHeldThroughTheDelay) {
  TweenF(10, 1).SetEase(Ease::Linear).SetDelay(0.5f).From(5);
  EXPECT_EQ(values.f, 5);
  values.f = 1;  // ignored: From fixed the start
  Step(0.5f);
  EXPECT_NEAR(values.f, 5, 1e-5f);
  Step(0.5f);
  EXPECT_NEAR(values.f, 7.5f, 1e-5f);
}

TEST_F(TweenTest, RealTimeTweensIgnoreTheTimeScale) {
  values.v = {0, 0, 0};
  TweenF(10, 1).SetEase(Ease::Linear);
  TweenV({10, 0, 0}, 1).SetEase(Ease::Linear).SetUpdate(true);
  Time::setTimeScale(0);
  Frame(0.25f);
  Frame(0.25f);
  EXPECT_EQ(values.f, 0);
  EXPECT_NEAR(values.v.x, 5, 1e-5f);
  Time::setTimeScale(1);
  Frame(0.25f);
  EXPECT_NEAR(values.f, 2.5f, 1e-5f);
  EXPECT_NEAR(values.v.x, 7.5f, 1e-5f);
}

TEST_F(TweenTest, DurationZeroCompletesOnTheNextUpdateEvenWithoutTime) {
  bool completed = false;
  auto t = TweenF(3, 0).OnComplete([&] { completed = true; });
  EXPECT_EQ(values.f, 0);
  EXPECT_FALSE(completed);
  Step(0);
  EXPECT_EQ(values.f, 3);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ColourAndRotationTweens) {
  values.c = {1, 0, 0, 1};
  TweenTo(
      &values.c, [this] { return values.c; }, [this](Color x) { values.c = x; }, Color{0, 1, 0, 0},
      1)
      .SetEase(Ease::Linear);
  values.q = Quat::Identity();
  Quat end = Quat::Euler(0, 0, 90);
  TweenTo(
      &values.q, [this] { return values.q; }, [this](Quat x) { values.q = x; }, end, 1)
      .SetEase(Ease::Linear);
  Step(0.5f);
  EXPECT_NEAR(values.c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(values.c.g, 0.5f, 1e-5f);
  EXPECT_NEAR(values.c.a, 0.5f, 1e-5f);
  EXPECT_NEAR(AngleBetween(values.q, Quat::Identity()), 45, 1e-2f);
  EXPECT_NEAR(AngleBetween(values.q, end), 45, 1e-2f);
  Step(0.5f);
  EXPECT_EQ(values.c, (Color{0, 1, 0, 0}));
  EXPECT_EQ(values.q, end);
}

TEST_F(TweenTest, RotationOvershootsAlongTheArcWithOutBack) {
  values.q = Quat::Identity();
  TweenTo(
      &values.q, [this] { return values.q; }, [this](Quat x) { values.q = x; },
      Quat::Euler(0, 0, 90), 1)
      .SetEase(Ease::OutBack);
  Step(0.5f);
  // 1.0876975 of the way: 97.9 degrees about Z.
  EXPECT_NEAR(AngleBetween(values.q, Quat::Identity()), 90 * 1.0876975f, 1e-2f);
  EXPECT_NEAR(values.q.EulerAngles().z, 90 * 1.0876975f, 1e-2f);
}

TEST_F(TweenTest, SnappingRoundsToWholeUnits) {
  TweenF(10, 1).SetEase(Ease::Linear).SetSnapping(true);
  Step(0.33f);
  EXPECT_EQ(values.f, 3);
}

TEST_F(TweenTest, AlphaAndAxisHelpersLeaveTheRestAlone) {
  values.c = {1, 1, 1, 1};
  values.v = {1, 2, 3};
  TweenAlpha(
      &values.c, [this] { return values.c; }, [this](Color x) { values.c = x; }, 0, 1)
      .SetEase(Ease::Linear);
  TweenAxis(
      &values.v, [this] { return values.v; }, [this](Vec3 x) { values.v = x; }, VectorAxis::Y,
      0.15f, 1)
      .SetEase(Ease::Linear);
  Step(0.5f);
  values.c.r = 0.25f;  // another writer of the colour's other channels
  values.v.x = 7;
  Step(0.25f);
  EXPECT_EQ(values.c.r, 0.25f);
  EXPECT_NEAR(values.c.a, 0.25f, 1e-5f);
  EXPECT_EQ(values.v.x, 7);
  EXPECT_NEAR(values.v.y, 2 + (0.15f - 2) * 0.75f, 1e-5f);
  EXPECT_EQ(values.v.z, 3);
}

// ---- punches ----

struct PunchCase {
  const char* name;
  Vec3 offset;
  float duration;
  int vibrato;
  float elasticity;
  // (time since start, displacement from the start) checkpoints in time order.
  std::vector<std::pair<float, Vec3>> checkpoints;
};

TEST_F(TweenTest, PunchFollowsItsSegments) {
  const float third = 10.0f * 2 / 3;
  const PunchCase cases[] = {
      // N = floor(7 * 0.5) = 3; lengths 1:2:3 of 0.5 s end at 1/12, 1/4 and 1/2 s. Turning
      // points +10, then the strength is 10 - 10/3 on the opposite side, then back to the start.
      {"vibrato 7",
       {0, 10, 0},
       0.5f,
       7,
       1,
       {{1.0f / 48, {0, 10 * 0.1464466f, 0}},  // a quarter into the first segment, eased in-out
        {1.0f / 12, {0, 10, 0}},
        {1.0f / 6, {0, (10 - third) / 2, 0}},
        {0.25f, {0, -third, 0}},
        {0.5f, {0, 0, 0}}}},
      // Vibrato 0 still makes N = 2: out to the offset in 1/3 of the time, back in 2/3.
      {"vibrato 0",
       {0.5f, 0.5f, 0.5f},
       0.5f,
       0,
       0,
       {{0.5f / 3, {0.5f, 0.5f, 0.5f}}, {0.5f / 3 * 2, {0.25f, 0.25f, 0.25f}}, {0.5f, {}}}},
      // Elasticity 10 counts as 1.
      {"elasticity above 1",
       {0, 0, -15},
       0.5f,
       7,
       10,
       {{1.0f / 12, {0, 0, -15}}, {0.25f, {0, 0, 10}}, {0.5f, {}}}},
      // N = 5, lengths 1:2:3:4:5 of 1 s; strengths 10, 8, 6, 4; elasticity halves the far side.
      {"elasticity one half",
       {10, 0, 0},
       1,
       5,
       0.5f,
       {{1.0f / 15, {10, 0, 0}},
        {3.0f / 15, {-4, 0, 0}},
        {6.0f / 15, {6, 0, 0}},
        {10.0f / 15, {-2, 0, 0}},
        {1, {}}}},
      // Negative elasticity counts as 0: the far side is the start itself.
      {"elasticity below 0",
       {10, 0, 0},
       0.5f,
       7,
       -1,
       {{1.0f / 12, {10, 0, 0}}, {0.25f, {0, 0, 0}}, {0.5f, {}}}},
  };
  for (const PunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 start{1, 2, 3};
    values.v = start;
    auto punch = PunchV(c.offset, c.duration, c.vibrato, c.elasticity);
    float time = 0;
    for (const auto& [at, displacement] : c.checkpoints) {
      Step(at - time);
      time = at;
      ExpectNear(values.v - start, displacement);
    }
    EXPECT_EQ(values.v, start);  // set exactly at the end
    EXPECT_FALSE(punch.IsActive());
  }
}

TEST(PunchShapeTest, SegmentCount) {
  struct Case {
    float duration;
    int vibrato;
    int segments;
  };
  const Case cases[] = {{0.5f, 7, 3},  {0.5f, 0, 2},  {0.5f, 5, 2}, {1, 10, 10},
                        {0.7f, 10, 7}, {2, 100, 200}, {-1, 5, 2},   {0.5f, -3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(PunchSegmentCount(c.duration, c.vibrato), c.segments)
        << c.duration << " s, vibrato " << c.vibrato;
  }
}

TEST_F(TweenTest, PunchReadsItsStartAfterTheDelayAndIgnoresTheDefaultEase) {
  TweenSettings::defaultEase = Ease::InCubic;
  values.v = {0, 0, 0};
  PunchV({0, 10, 0}, 0.5f, 7, 1).SetDelay(0.25f);
  Step(0.125f);
  EXPECT_EQ(values.v, (Vec3{0, 0, 0}));
  values.v = {5, 5, 5};
  Step(0.125f + 1.0f / 12);
  ExpectNear(values.v, {5, 15, 5});
  Step(0.5f);
  EXPECT_EQ(values.v, (Vec3{5, 5, 5}));
}

// ---- killing and queries ----

TEST_F(TweenTest, KillStopsWithoutCompleting) {
  int completions = 0;
  TweenF(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  auto other = TweenV({10, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Step(0.5f);
  EXPECT_EQ(tweens().Kill(&values.f), 1);
  EXPECT_FALSE(IsTweening(&values.f));
  EXPECT_TRUE(IsTweening(&values.v));
  Step(1);
  EXPECT_NEAR(values.f, 5, 1e-5f);  // stays where it was
  EXPECT_EQ(values.v.x, 10);        // the other target was not touched
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens().Kill(&values.f), 0);

  values.f = 0;
  auto byHandle = TweenF(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  TweenV({0, 0, 0}, 1).OnComplete([&] { ++completions; });
  Step(0.25f);
  byHandle.Kill();
  EXPECT_FALSE(byHandle.IsActive());
  KillAllTweens();
  Step(1);
  EXPECT_NEAR(values.f, 2.5f, 1e-5f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, IsTweeningCoversWaitingAndRunningTweensOnly) {
  EXPECT_FALSE(IsTweening(&values.f));
  TweenF(1, 0.25f).SetDelay(0.5f);
  EXPECT_TRUE(IsTweening(&values.f));  // made, not yet updated
  Step(0.25f);
  EXPECT_TRUE(IsTweening(&values.f));  // waiting for its delay
  Step(0.375f);
  EXPECT_TRUE(IsTweening(&values.f));  // running
  Step(0.5f);
  EXPECT_FALSE(IsTweening(&values.f));
  EXPECT_FALSE(IsTweening(&values.v));
  TweenTo(
      nullptr, [] { return 0.0f; }, [](float) {}, 1, 1);
  EXPECT_FALSE(IsTweening(nullptr));
  EXPECT_EQ(tweens().Kill(nullptr), 0);
}

TEST_F(TweenTest, TweensUpdateInCreationOrder) {
  std::vector<int> order;
  TweenF(1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { order.push_back(1); });
  TweenF(3, 0.5f).SetEase(Ease::Linear).OnComplete([&] { order.push_back(2); });
  Step(0.25f);
  // The later tween of the same value moves second: it starts from the first one's 0.5.
  EXPECT_NEAR(values.f, 0.5f + (3 - 0.5f) * 0.5f, 1e-5f);
  Step(0.25f);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(values.f, 3);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweens) {
  Values other;
  bool laterCompleted = false;
  Tween later;
  TweenF(1, 0.25f).OnComplete([&] {
    later.Kill();
    KillTweens(&values.f);  // its own target: it has completed already, nothing changes
    // Made during the update: first moves on the next one.
    TweenTo(
        &other.f, [&] { return other.f; }, [&](float x) { other.f = x; }, 8, 0.5f)
        .SetEase(Ease::Linear)
        .OnComplete([&] { KillAllTweens(); });
  });
  later = TweenV({1, 1, 1}, 0.25f).OnComplete([&] { laterCompleted = true; });
  Step(0.25f);
  EXPECT_EQ(values.f, 1);
  EXPECT_EQ(values.v, (Vec3{0, 0, 0}));  // killed before its turn in the same update
  EXPECT_FALSE(laterCompleted);
  EXPECT_EQ(other.f, 0);
  EXPECT_TRUE(IsTweening(&other.f));
  Step(0.25f);
  EXPECT_NEAR(other.f, 4, 1e-5f);
  Step(0.25f);
  EXPECT_EQ(other.f, 8);
  EXPECT_EQ(tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, HandlesOutliveTheirManager) {
  Tween handle;
  Sequence sequence;
  {
    ScopedTweenManager inner;
    handle = TweenF(1, 1);
    sequence = NewSequence().AppendInterval(1);
    EXPECT_EQ(&TweenManager::Current(), &inner.manager());
    EXPECT_TRUE(handle.IsActive());
  }
  EXPECT_EQ(&TweenManager::Current(), &tweens());
  EXPECT_FALSE(handle.IsActive());
  EXPECT_FALSE(sequence.IsActive());
  handle.SetDelay(1).OnComplete([] {}).Kill();
  sequence.AppendInterval(1).Kill();
  EXPECT_EQ(handle.target(), nullptr);
}

// ---- sequences ----

TEST_F(TweenTest, SequenceWithLeadingIntervalStartsItsTweenAfterIt) {
  std::vector<std::string> events;
  values.v = {0, 0, 0};
  auto sequence = NewSequence();
  sequence.AppendInterval(0.5f)
      .Append(TweenV({1, 1, 1}, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        events.push_back("tween");
      }))
      .OnComplete([&] { events.push_back("sequence"); });
  EXPECT_FLOAT_EQ(sequence.Duration(), 0.75f);
  EXPECT_TRUE(IsTweening(&values.v));  // the sequence carries its tweens' targets
  EXPECT_EQ(tweens().ActiveCount(), 1);
  Step(0.25f);
  EXPECT_EQ(values.v, (Vec3{0, 0, 0}));
  values.v = {0.2f, 0.2f, 0.2f};  // the start is read when the tween's turn comes
  Step(0.25f);
  ExpectNear(values.v, {0.2f, 0.2f, 0.2f});
  Step(0.125f);
  ExpectNear(values.v, {0.6f, 0.6f, 0.6f});
  Step(0.125f);
  EXPECT_EQ(values.v, (Vec3{1, 1, 1}));
  EXPECT_EQ(events, (std::vector<std::string>{"tween", "sequence"}));
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_FALSE(IsTweening(&values.v));
}

TEST_F(TweenTest, KillingASequenceTargetStopsTheWholeSequence) {
  bool completed = false;
  auto tween = TweenV({1, 1, 1}, 0.25f).OnComplete([&] { completed = true; });
  auto sequence =
      NewSequence().AppendInterval(0.5f).Append(tween).OnComplete([&] { completed = true; });
  Step(0.25f);
  EXPECT_EQ(KillTweens(&values.v), 1);
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_FALSE(tween.IsActive());
  Step(1);
  EXPECT_EQ(values.v, (Vec3{0, 0, 0}));
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, SequenceRunsItsItemsInTurnEvenWithinOneLongFrame) {
  std::vector<std::string> events;
  auto sequence = NewSequence();
  sequence.Append(TweenF(4, 0.25f).SetEase(Ease::Linear))
      .AppendCallback([&] { events.push_back("callback at " + std::to_string(values.f)); })
      // Moves from 0.5 to 1 s: its delay is part of its place on the timeline.
      .Append(TweenF(2, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f))
      .Join(TweenV({1, 0, 0}, 0.5f).SetEase(Ease::Linear))
      // Added last but due first.
      .Insert(0.125f, TweenTo(
                          &values.c, [] { return Color{}; }, [](Color) {}, Color{}, 0)
                          .OnComplete([&] { events.push_back("inserted"); }))
      .OnComplete([&] { events.push_back("done"); });
  EXPECT_FLOAT_EQ(sequence.Duration(), 1);
  Step(0.625f);
  // The second tween started from the first one's end: 4 -> 2, a quarter through; the joined
  // tween started with it, without the delay.
  EXPECT_NEAR(values.f, 3.5f, 1e-5f);
  EXPECT_NEAR(values.v.x, 0.75f, 1e-5f);
  EXPECT_EQ(events, (std::vector<std::string>{"inserted", "callback at 4.000000"}));
  Step(5);
  EXPECT_EQ(values.f, 2);
  EXPECT_EQ(values.v.x, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"inserted", "callback at 4.000000", "done"}));
}

TEST_F(TweenTest, SequenceTimeBaseIsItsOwn) {
  auto sequence = NewSequence();
  sequence.AppendInterval(0.25f).Append(TweenF(1, 0.25f).SetEase(Ease::Linear).SetUpdate(false));
  sequence.SetUpdate(true);
  Time::setTimeScale(0);
  Frame(0.25f);
  Frame(0.125f);
  EXPECT_NEAR(values.f, 0.5f, 1e-5f);
  Frame(0.125f);
  EXPECT_EQ(values.f, 1);
  EXPECT_FALSE(sequence.IsActive());
}

TEST_F(TweenTest, SequenceRefusesTweensThatHaveMovedOrBelongElsewhere) {
  LogCapture log;
  auto moved = TweenF(1, 1);
  Step(0.25f);
  auto first = NewSequence().Append(moved);
  EXPECT_FLOAT_EQ(first.Duration(), 0);
  auto fresh = TweenV({1, 1, 1}, 1);
  first.Append(fresh);
  auto second = NewSequence().Append(fresh);
  EXPECT_FLOAT_EQ(second.Duration(), 0);
  Step(0.25f);
  first.AppendInterval(1);  // the sequence has begun
  EXPECT_FLOAT_EQ(first.Duration(), 1);
  EXPECT_EQ(log.CountContaining("Sequence:", LogLevel::Warning), 3);
}

TEST_F(TweenTest, EmptyAndIntervalOnlySequencesComplete) {
  int completions = 0;
  NewSequence().OnComplete([&] { ++completions; });
  auto pause = NewSequence().AppendInterval(0.5f).OnComplete([&] { ++completions; });
  Step(0);
  EXPECT_EQ(completions, 1);
  Step(0.25f);
  EXPECT_TRUE(pause.IsActive());
  Step(0.25f);
  EXPECT_EQ(completions, 2);
}

}  // namespace
}  // namespace engine
