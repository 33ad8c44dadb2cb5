// Random signs and coin flips: their values, and that they come from the shared generator.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "toolkit/util/PrimitiveExtensions.h"

namespace {

// Checks the random sign and coin-flip helpers against the shared generator. Two of the tests seed
// it, record the raw draws, seed it again with the same number and expect the helpers to reproduce
// the sequence. This holds only while a helper call uses exactly one draw and nothing else draws
// in between.
TEST(PrimitiveExtensionsTest, RandomSignIsPlusOrMinusOneNeverZeroAndFollowsTheSharedDraw) {
  engine::Random::Seed(21);
  int expected[500];
  for (int& e : expected) e = 2 * engine::Random::Range(0, 2) - 1;

  engine::Random::Seed(21);
  int plus = 0, minus = 0;
  for (int e : expected) {
    int sign = PrimitiveExtensions::RandomSign();
    ASSERT_EQ(sign, e);
    ASSERT_TRUE(sign == 1 || sign == -1) << sign;
    (sign > 0 ? plus : minus)++;
  }
  EXPECT_GT(plus, 0);
  EXPECT_GT(minus, 0);
}

// The magnitudes 3 and 2.5 are exact in their types, so plain equality is enough. Zero has no sign
// to change and must come back as 0.
TEST(PrimitiveExtensionsTest, RandomizeSignKeepsTheMagnitude) {
  engine::Random::Seed(8);
  bool sawPlus = false, sawMinus = false;
  for (int i = 0; i < 100; ++i) {
    int n = PrimitiveExtensions::RandomizeSign(3);
    float f = PrimitiveExtensions::RandomizeSign(2.5f);
    ASSERT_TRUE(n == 3 || n == -3) << n;
    ASSERT_TRUE(f == 2.5f || f == -2.5f) << f;
    (n > 0 ? sawPlus : sawMinus) = true;
  }
  EXPECT_TRUE(sawPlus && sawMinus);
  EXPECT_EQ(PrimitiveExtensions::RandomizeSign(0), 0);
}

TEST(PrimitiveExtensionsTest, RandomBoolIsAStrictDrawAboveHalfAndRandomizeIgnoresItsArgument) {
  engine::Random::Seed(99);
  bool expected[300];
  for (bool& e : expected) e = engine::Random::Value() > 0.5f;

  engine::Random::Seed(99);
  int trues = 0;
  // All three calls must use one draw each; an extra or a missing one would shift every later
  // comparison against the recorded list.
  for (int i = 0; i < 300; ++i) {
    // Alternate the three ways of asking, with both arguments to Randomize.
    bool b = i % 3 == 0   ? PrimitiveExtensions::RandomBool()
             : i % 3 == 1 ? PrimitiveExtensions::Randomize(true)
                          : PrimitiveExtensions::Randomize(false);
    ASSERT_EQ(b, expected[i]) << "draw " << i;
    trues += b;
  }
  EXPECT_GT(trues, 0);
  EXPECT_LT(trues, 300);
}

}  // namespace
