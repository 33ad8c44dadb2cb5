// Screen-ratio queries: the ratio rounded to one decimal, ties to even, against common ratios.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "toolkit/viewport/ScreenRatioTools.h"

namespace {

// Checks that the screen's width divided by its height, rounded to one decimal, is compared
// strictly with stock ratios rounded the same way. A screen that rounds to a stock ratio is
// therefore neither wider nor less wide than it. The tests set the screen size and query straight
// away, as no world or frame is involved.
class ScreenRatioToolsTest : public ::testing::Test {
 protected:
  // The screen size is shared by the whole process, so it is put back for the tests that follow.
  void TearDown() override { engine::Screen::SetSize(1280, 720); }
};

// For example 4 / 3 = 1.333 gives 1.3, 16 / 9 = 1.778 gives 1.8 and 21 / 9 = 2.333 gives 2.3.
TEST_F(ScreenRatioToolsTest, StockRatiosAreRoundedToOneDecimal) {
  EXPECT_FLOAT_EQ(ScreenRatioTools::ratio4x3, 1.3f);
  EXPECT_FLOAT_EQ(ScreenRatioTools::ratio3x2, 1.5f);
  EXPECT_FLOAT_EQ(ScreenRatioTools::ratio16x10, 1.6f);
  EXPECT_FLOAT_EQ(ScreenRatioTools::ratio16x9, 1.8f);
  EXPECT_FLOAT_EQ(ScreenRatioTools::ratio21x9, 2.3f);
}

TEST_F(ScreenRatioToolsTest, RoundingTiesGoToTheEvenNeighbour) {
  struct Case {
    double in, out;
  };
  for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2},
                 Case{2.5001, 3}, Case{0, 0}, Case{-0.2, 0}}) {
    // A result of -0.0 for -0.2 passes too, since it compares equal to 0.
    EXPECT_EQ(Rounding::RoundHalfToEven(c.in), c.out) << c.in;
  }
}

TEST_F(ScreenRatioToolsTest, ScreensAgainstTheCommonRatios) {
  struct Case {
    int width, height;
    float ratio;
    bool wider4x3, wider16x9, lessWide4x3, lessWide16x9, lessWide21x9;
  };
  // Rounding decides the close cases: 1920x1080 is 1.778 and becomes 1.8, equal to the stock 16:9,
  // so both 16:9 queries are false. 2560x1080 becomes 2.4, above the stock 2.3, so it is not less
  // wide than 21:9.
  for (Case c : {
           Case{1920, 1080, 1.8f, true, false, false, false, true},  // exactly the rounded 16:9
           Case{2160, 1080, 2.0f, true, true, false, false, true},
           Case{1024, 768, 1.3f, false, false, false, true, true},  // exactly the rounded 4:3
           Case{1280, 800, 1.6f, true, false, false, true, true},
           Case{2560, 1080, 2.4f, true, true, false, false, false},  // 2.370 rounds to 2.4
           Case{1000, 1000, 1.0f, false, false, true, true, true},
       }) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    engine::Screen::SetSize(c.width, c.height);
    EXPECT_FLOAT_EQ(ScreenRatioTools::ScreenRatio(), c.ratio);
    EXPECT_EQ(ScreenRatioTools::IsScreenWiderThan4x3(), c.wider4x3);
    EXPECT_EQ(ScreenRatioTools::IsScreenWiderThan16x9(), c.wider16x9);
    EXPECT_EQ(ScreenRatioTools::IsScreenLessWideThan4x3(), c.lessWide4x3);
    EXPECT_EQ(ScreenRatioTools::IsScreenLessWideThan16x9(), c.lessWide16x9);
    EXPECT_EQ(ScreenRatioTools::IsScreenLessWideThan21x9(), c.lessWide21x9);
  }
}

}  // namespace
