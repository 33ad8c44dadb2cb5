// Vector helpers: one component replaced, and rounding with ties to the even neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit/util/VectorExtensions.h"

namespace {

using engine::Vec2;
using engine::Vec3;

TEST(VectorExtensionsTest, WithReplacesExactlyOneComponent) {
  const Vec3 v3{1, 2, 3};
  const Vec2 v2{4, 5};
  EXPECT_EQ(VectorExtensions::WithX(v3, 9), (Vec3{9, 2, 3}));
  EXPECT_EQ(VectorExtensions::WithY(v3, 9), (Vec3{1, 9, 3}));
  EXPECT_EQ(VectorExtensions::WithZ(v3, 9), (Vec3{1, 2, 9}));
  EXPECT_EQ(VectorExtensions::WithX(v2, 9), (Vec2{9, 5}));
  EXPECT_EQ(VectorExtensions::WithY(v2, 9), (Vec2{4, 9}));
  // A 2D vector given a depth becomes a 3D one.
  Vec3 lifted = VectorExtensions::WithZ(v2, -2);
  EXPECT_EQ(lifted, (Vec3{4, 5, -2}));
}

TEST(VectorExtensionsTest, RoundGoesToNearestWithTiesToEven) {
  struct Case {
    Vec2 in;
    int decimals;
    Vec2 expected;
  };
  const Case cases[] = {
      {{1.25f, -2.5f}, 1, {1.2f, -2.5f}},  // 12.5 -> 12, -25 stays
      {{2.5f, 3.5f}, 0, {2, 4}},           // ties to the even neighbour
      {{-2.5f, -3.5f}, 0, {-2, -4}},
      {{0.5f, -0.5f}, 0, {0, 0}},
      {{2.6f, -2.6f}, 0, {3, -3}},  // not a tie: nearest
      {{2.4f, -2.4f}, 0, {2, -2}},
      {{0.125f, 0.375f}, 2, {0.12f, 0.38f}},  // 12.5 -> 12, 37.5 -> 38
      {{1.23456f, 7.0f}, 3, {1.235f, 7.0f}},
      {{25, 35}, -1, {20, 40}},  // negative places round to tens
  };
  for (const Case& c : cases) {
    Vec2 r = VectorExtensions::Round(c.in, c.decimals);
    EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.in.x << " to " << c.decimals;
    EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.in.y << " to " << c.decimals;
  }
}

TEST(VectorExtensionsTest, RoundLeavesWhatItCannotRoundAsItIs) {
  const float inf = std::numeric_limits<float>::infinity();
  Vec2 r = VectorExtensions::Round({inf, 123456789.0f}, 2);
  EXPECT_EQ(r.x, inf);
  EXPECT_EQ(r.y, 123456789.0f);
  EXPECT_TRUE(std::isnan(VectorExtensions::Round({std::nanf(""), 0}, 1).x));
  // Far more places than a float holds: no overflow, the value comes back.
  r = VectorExtensions::Round({0.1f, -3.75f}, 60);
  EXPECT_EQ(r.x, 0.1f);
  EXPECT_EQ(r.y, -3.75f);
}

}  // namespace
