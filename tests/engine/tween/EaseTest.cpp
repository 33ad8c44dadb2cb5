// Eases against values worked out by hand from the closed forms, and their names.
#include <gtest/gtest.h>

#include <string>

#include "engine/tween/Ease.h"

namespace engine {
namespace {

// One row of the table: Evaluate(ease, t) has to give expected. Each t lies within 0 to 1; input
// outside that range has its own test.
struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

TEST(EaseTest, MatchesHandComputedValues) {
  const EaseCase cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::OutQuad, 0.5f, 0.75f},        // 1 - 0.5^2
      {Ease::InOutQuad, 0.25f, 0.125f},    // 2 * 0.25^2
      {Ease::OutCubic, 0.5f, 0.875f},      // 1 - 0.5^3
      {Ease::OutCubic, 0.25f, 0.578125f},  // 1 - 0.75^3
      {Ease::InOutCubic, 0.25f, 0.0625f},  // 4 * 0.25^3
      {Ease::InOutCubic, 0.5f, 0.5f},
      {Ease::InOutCubic, 0.75f, 0.9375f},     // 1 - 0.5^3 / 2
      {Ease::OutBack, 0.5f, 1.0876975f},      // 1 + 2.70158 * (-0.125) + 1.70158 * 0.25
      {Ease::InBack, 0.5f, -0.0876975f},      // 2.70158 * 0.125 - 1.70158 * 0.25
      {Ease::InOutBack, 0.25f, -0.0996818f},  // c2 = 1.70158 * 1.525: 0.25 * (0.5 (c2+1) - c2) / 2
      {Ease::InOutSine, 0.25f, 0.1464466f},   // (1 - cos(pi / 4)) / 2
      {Ease::OutBounce, 0.5f, 0.765625f},     // 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75
  };
  for (const EaseCase& c : cases) {
    // The values in the table are rounded decimals, so they are compared with a tolerance.
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-6f) << EaseName(c.ease) << " at " << c.t;
  }
}

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndClampsItsInput) {
  for (int i = 0; i < kEaseCount; ++i) {
    // The cast relies on the enumerators running from 0 to kEaseCount - 1 without gaps.
    Ease e = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(EaseName(e)));
    EXPECT_EQ(Evaluate(e, 0), 0.0f);
    EXPECT_EQ(Evaluate(e, 1), 1.0f);
    // It is the input that is clamped, not the result: OutBack still passes 1 midway, giving
    // 1.0876975 at 0.5.
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
  }
}

TEST(EaseTest, NamesReadBack) {
  for (int i = 0; i < kEaseCount; ++i) {
    Ease e = static_cast<Ease>(i);
    Ease read = Ease::Linear;
    ASSERT_FALSE(EaseName(e).empty());
    // For Linear itself the comparison below would hold even if nothing were written, so the
    // return value is checked too.
    EXPECT_TRUE(ParseEase(EaseName(e), read));
    EXPECT_EQ(read, e);
  }
  Ease untouched = Ease::OutBack;
  // The lower-case spelling is refused, and a failed parse leaves the output as it was.
  EXPECT_FALSE(ParseEase("outback", untouched));
  EXPECT_EQ(untouched, Ease::OutBack);
}

}  // namespace
}  // namespace engine
