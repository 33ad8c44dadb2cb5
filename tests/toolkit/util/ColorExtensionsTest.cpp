// Colour helpers: alpha changes keep the colour, the HSV round trip, and the pastel shift.
#include <gtest/gtest.h>

#include <ostream>

#include "toolkit/util/ColorExtensions.h"

namespace engine {
// Checks the colour helpers against values worked out by hand: alpha replacement, RGB to HSV, and
// Pastelize, which goes to HSV and back. ExpectNear allows a small error in r, g and b, because
// the round trip computes them anew, but wants alpha exactly equal. PrintTo stands in Color's own
// namespace so that gtest finds it by argument-dependent lookup and failure messages show the
// components.
void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace {

using engine::Color;

void ExpectNear(Color actual, Color expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << testing::PrintToString(actual);
  EXPECT_NEAR(actual.g, expected.g, tolerance) << testing::PrintToString(actual);
  EXPECT_NEAR(actual.b, expected.b, tolerance) << testing::PrintToString(actual);
  EXPECT_EQ(actual.a, expected.a) << testing::PrintToString(actual);
}

TEST(ColorExtensionsTest, AlphaHelpersReplaceOnlyTheAlpha) {
  const Color c{0.25f, 0.5f, 0.75f, 0.8f};
  struct Case {
    const char* name;
    Color result;
    float alpha;
  };
  const Case cases[] = {
      {"WithAlpha", ColorExtensions::WithAlpha(c, 0.3f), 0.3f},
      {"Transparent", ColorExtensions::Transparent(c), 0},
      {"Translucent", ColorExtensions::Translucent(c), 0.5f},
      {"Opaque", ColorExtensions::Opaque(c), 1},
      {"HalveAlpha", ColorExtensions::HalveAlpha(c), 0.4f},
  };
  // Exact comparison works even for HalveAlpha: halving a float such as 0.8f changes only its
  // exponent, which gives 0.4f without rounding.
  for (const Case& k : cases) {
    EXPECT_EQ(k.result, (Color{0.25f, 0.5f, 0.75f, k.alpha})) << k.name;
  }
  EXPECT_EQ(ColorExtensions::ClearWhite(), (Color{1, 1, 1, 0}));
}

TEST(ColorExtensionsTest, RgbToHsvMatchesKnownHues) {
  struct Case {
    Color rgb;
    float h, s, v;
  };
  // The 220 degree case by hand: the largest component is 0.8 and the smallest 0.2, so s = 0.6 /
  // 0.8 = 0.75. Blue dominates, so h = (4 + (0.2 - 0.4) / 0.6) / 6 = 11/18. Grey and black have no
  // hue, and black has no saturation to divide out either; the expected value for those is 0.
  const Case cases[] = {
      {{1, 0, 0}, 0, 1, 1},
      {{0, 1, 0}, 1.0f / 3, 1, 1},
      {{0, 0, 1}, 2.0f / 3, 1, 1},
      {{1, 0, 0.5f}, 11.0f / 12, 1, 1},  // red dominant with blue above green: hue wraps below 1
      {{0.2f, 0.4f, 0.8f}, 11.0f / 18, 0.75f, 0.8f},  // 220 degrees
      {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
      {{0, 0, 0}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ColorExtensions::Hsv hsv = ColorExtensions::RgbToHsv(k.rgb);
    EXPECT_NEAR(hsv.h, k.h, 1e-6f) << testing::PrintToString(k.rgb);
    EXPECT_NEAR(hsv.s, k.s, 1e-6f) << testing::PrintToString(k.rgb);
    EXPECT_NEAR(hsv.v, k.v, 1e-6f) << testing::PrintToString(k.rgb);
  }
}

// The pure and two-channel colours lie on the borders between the 60 degree hue sectors, where a
// wrong sector choice would show.
TEST(ColorExtensionsTest, PastelizeByZeroKeepsTheColourAndItsAlpha) {
  const Color colours[] = {
      {1, 0, 0, 1},          {0, 1, 0, 0.3f},    {0, 0, 1, 0},        {1, 1, 0, 1},
      {0, 1, 1, 0.5f},       {1, 0, 1, 1},       {1, 0, 0.5f, 0.25f}, {0.2f, 0.4f, 0.8f, 0.6f},
      {0.9f, 0.3f, 0.1f, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 0, 0.7f},     {1, 1, 1, 1},
  };
  for (const Color& c : colours) ExpectNear(ColorExtensions::Pastelize(c, 0), c);
}

TEST(ColorExtensionsTest, PastelizeLowersSaturationRaisesValueWithoutClamping) {
  // Red (0, 1, 1) by 0.25 is (0, 0.75, 1.25): value above 1 gives components above 1.
  ExpectNear(ColorExtensions::Pastelize({1, 0, 0, 0.4f}, 0.25f), {1.25f, 0.3125f, 0.3125f, 0.4f});
  // 220 degrees, s 0.75 -> 0.65, v 0.8 -> 0.9: sector 3 gives (p, q, v).
  ExpectNear(ColorExtensions::Pastelize({0.2f, 0.4f, 0.8f, 0.6f}, 0.1f),
             {0.315f, 0.51f, 0.9f, 0.6f});
}

}  // namespace
