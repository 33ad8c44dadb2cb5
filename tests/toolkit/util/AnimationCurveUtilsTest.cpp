// Stock curves: their keys, their values at the keys, independence of each call, and the dump.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "toolkit/util/AnimationCurveUtils.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

// Compares the stock animation curves with a table of expected keys. Each row pairs a factory with
// the keys it should produce, written as time, value, in tangent and out tangent, and two of the
// tests loop over all rows. Calling the factory anew each time is what lets a test show that
// curves do not share keys. The remaining tests look at the shape between keys and at the text
// dump.
struct StockCurve {
  const char* name;
  std::function<AnimationCurve()> make;
  std::vector<Keyframe> keys;
};

// The table is built on the first call and then shared by the tests, hence the const reference.
// Functions with parameters are wrapped in lambdas: EaseOut(2, 1, 4, 3) takes start time, start
// value, end time and end value, giving keys at (2, 1) and (4, 3). A new stock curve needs only a
// row here to be covered by both loops.
const std::vector<StockCurve>& StockCurves() {
  using namespace AnimationCurveUtils;
  static const std::vector<StockCurve> curves = {
      {"EaseOut", [] { return EaseOut(2, 1, 4, 3); }, {{2, 1, 0, 1}, {4, 3, 0, 1}}},
      {"EaseOut01", EaseOut01, {{0, 0, 0, 1}, {1, 1, 0, 1}}},
      {"LongEaseOut01", LongEaseOut01, {{0, 0, 2, 2}, {0.5f, 0.88f, 0.737f, 0.737f}, {1, 1, 0, 0}}},
      {"EaseIn", [] { return EaseIn(-1, 5, 0.5f, -5); }, {{-1, 5, 1, 0}, {0.5f, -5, 1, 0}}},
      {"EaseIn01", EaseIn01, {{0, 0, 1, 0}, {1, 1, 1, 0}}},
      {"LongEaseIn01", LongEaseIn01, {{0, 0, 0, 0}, {0.5f, 0.12f, 0.835f, 0.835f}, {1, 1, 2, 2}}},
      {"EaseInOut", [] { return EaseInOut(1, 2, 3, 4); }, {{1, 2, 0, 0}, {3, 4, 0, 0}}},
      {"EaseInOut01", EaseInOut01, {{0, 0, 0, 0}, {1, 1, 0, 0}}},
      {"Pulse01", Pulse01, {{0, 1, 0, 0}, {0.5f, 1.1f, 0, 0}, {1, 1, 0, 0}}},
      {"PulseRelative01",
       PulseRelative01,
       {{0, 0.95f, 0, 0}, {0.5f, 1.05f, 0, 0}, {1, 0.95f, 0, 0}}},
      {"RiseAndFall01",
       RiseAndFall01,
       {{0, 0, 0, 0},
        {0.4f, 0.95f, 1.08f, 1.15f},
        {0.5f, 1, 0, 0},
        {0.6f, 0.95f, -1.3f, -1.37f},
        {1, 0, 0, 0}}},
      {"BounceOut01", BounceOut01, {{0, 0, 0, 0}, {0.25f, 0.05f, 0, 0}, {1, -1, -1.4f, 0}}},
  };
  return curves;
}

TEST(AnimationCurveUtilsTest, StockCurvesHaveTheirKeysAndPassThroughThem) {
  for (const StockCurve& c : StockCurves()) {
    AnimationCurve curve = c.make();
    // Keys are compared exactly, tangents included, while evaluated values below are allowed float
    // rounding.
    EXPECT_EQ(curve.keys(), c.keys) << c.name;
    for (const Keyframe& k : c.keys) {
      EXPECT_FLOAT_EQ(curve.Evaluate(k.time), k.value) << c.name << " at " << k.time;
    }
    // A progress of 0 / 0 reads as the start, not past the keys.
    EXPECT_FLOAT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), c.keys.front().value)
        << c.name;
  }
}

TEST(AnimationCurveUtilsTest, EaseShapesBendTheWayTheirNamesSay) {
  // Halfway along, an ease-out is ahead of the straight line, an ease-in behind it, and the
  // flat-ended ease-in-out exactly on it.
  EXPECT_GT(AnimationCurveUtils::EaseOut01().Evaluate(0.5f), 0.5f);
  EXPECT_LT(AnimationCurveUtils::EaseIn01().Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(AnimationCurveUtils::EaseInOut01().Evaluate(0.5f), 0.5f);
  // The card lift stays within its rise: never below 0 while the card turns.
  AnimationCurve lift = AnimationCurveUtils::RiseAndFall01();
  // Sampling every 0.01 also covers the stretches between keys, where the tangents could pull the
  // curve under 0. The small tolerance allows for rounding near the two ends, whose value is 0.
  for (float t = 0; t <= 1.0f; t += 0.01f) EXPECT_GE(lift.Evaluate(t), -1e-6f) << t;
}

TEST(AnimationCurveUtilsTest, EachCallGivesACurveOfItsOwn) {
  for (const StockCurve& c : StockCurves()) {
    AnimationCurve first = c.make();
    // Time 10 lies beyond the last key of every row, so this adds a key and replaces none. If
    // curves shared storage, the second one would show it.
    first.AddKey({10, 99, 0, 0});
    AnimationCurve second = c.make();
    EXPECT_EQ(second.keys(), c.keys) << c.name;
  }
}

TEST(AnimationCurveUtilsTest, DumpListsEveryKeyUnderTheHeader) {
  // A curve without keys still gives the header line with its newline.
  EXPECT_EQ(AnimationCurveUtils::DumpAnimationCurveKeys(AnimationCurve()),
            "@time value inTangent/outTangent\n");
  // Numbers appear in short form, 0.4 rather than 0.400000 and 1 without a decimal point, and the
  // last line ends in a newline too.
  EXPECT_EQ(AnimationCurveUtils::DumpAnimationCurveKeys(AnimationCurveUtils::RiseAndFall01()),
            "@time value inTangent/outTangent\n"
            "@0 0 in/out 0/0\n"
            "@0.4 0.95 in/out 1.08/1.15\n"
            "@0.5 1 in/out 0/0\n"
            "@0.6 0.95 in/out -1.3/-1.37\n"
            "@1 0 in/out 0/0\n");
}

}  // namespace
