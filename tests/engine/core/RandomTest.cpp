// The shared generator gives the same numbers on every platform: the standard MT19937 outputs,
// and draws pinned to the values a seeded game was built on (the browser build must deal the
// same cards as the desktop for the same seed).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Random.h"

namespace {

TEST(RandomTest, GeneratorIsTheStandardMersenneTwister) {
  // The standard fixes the 10000th output of a default-seeded MT19937.
  engine::RandomGenerator defaultSeeded;
  std::uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) last = defaultSeeded.Next();
  EXPECT_EQ(last, 4123659995u);

  // Any seed, across several refills of the state.
  for (std::uint32_t seed : {0u, 7u, 0xffffffffu}) {
    engine::RandomGenerator ours(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.Next(), reference()) << seed << " #" << i;
  }
}

TEST(RandomTest, SeededDrawsArePinned) {
  engine::RandomGenerator g(7);
  std::vector<int> small;
  for (int i = 0; i < 12; ++i) small.push_back(g.Range(0, 10));
  EXPECT_EQ(small, (std::vector<int>{0, 2, 7, 3, 4, 9, 7, 4, 9, 3, 5, 2}));

  std::vector<int> whole;
  for (int i = 0; i < 6; ++i) whole.push_back(g.Range(INT_MIN, INT_MAX));
  EXPECT_EQ(whole, (std::vector<int>{4812359, -1774923432, -1838026387, -346293719, -994546983,
                                     -2079149177}));

  // A bound just over half the generator's range rejects almost every other output.
  std::vector<std::uint32_t> wide;
  for (int i = 0; i < 6; ++i) wide.push_back(g.Below(0x80000001u));
  EXPECT_EQ(wide, (std::vector<std::uint32_t>{1073489491u, 1133366259u, 1458635298u, 1865736920u,
                                              710471875u, 141597221u}));

  std::vector<float> floats;
  for (int i = 0; i < 4; ++i) floats.push_back(g.Range(-2.5f, 4.0f));
  EXPECT_EQ(floats, (std::vector<float>{1.88314819f, -0.627053738f, 1.87006283f, 3.41235828f}));
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
  engine::RandomGenerator g(11);
  EXPECT_EQ(g.Range(5, 5), 5);  // empty ranges give their lower end and draw nothing
  EXPECT_EQ(g.Range(5, -5), 5);
  EXPECT_EQ(g.Below(0), 0u);
  EXPECT_EQ(g.Below(1), 0u);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = g.Range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 3);
    sawLow |= v == -3;
    sawHigh |= v == 2;
    const float f = g.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // The widest ranges do not overflow.
  for (int i = 0; i < 100; ++i) {
    EXPECT_LT(g.Range(INT_MIN, INT_MIN + 2), INT_MIN + 2);
    EXPECT_GE(g.Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
  }
}

TEST(RandomTest, SharedSequenceRepeatsForASeed) {
  engine::Random::Seed(42);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(engine::Random::Range(0, 1000));
  engine::Random::Seed(42);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(engine::Random::Range(0, 1000), first[i]);
  engine::RandomGenerator separate(42);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(separate.Range(0, 1000), first[i]);
}

}  // namespace
