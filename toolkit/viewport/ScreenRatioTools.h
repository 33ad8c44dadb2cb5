// Queries comparing the screen's aspect ratio, rounded to one decimal, with the common ratios.
#pragma once

#include "toolkit/util/Rounding.h"

namespace ScreenRatioRounding {

// One decimal place, ties to even, in double precision, returned as a float.
constexpr float RoundToOneDecimal(double value) {
  return static_cast<float>(Rounding::RoundHalfToEven(value * 10.0) / 10.0);
}

}  // namespace ScreenRatioRounding

class ScreenRatioTools final {
 public:
  // Each ratio rounded as the screen's ratio is: 4:3 is 1.3, 16:9 is 1.8, so a 1920 x 1080
  // screen counts as exactly 16:9. Writable; nothing in the system changes them.
  static constinit inline float ratio4x3 = ScreenRatioRounding::RoundToOneDecimal(4.0 / 3.0);
  static constinit inline float ratio3x2 = ScreenRatioRounding::RoundToOneDecimal(3.0 / 2.0);
  static constinit inline float ratio16x10 = ScreenRatioRounding::RoundToOneDecimal(16.0 / 10.0);
  static constinit inline float ratio16x9 = ScreenRatioRounding::RoundToOneDecimal(16.0 / 9.0);
  static constinit inline float ratio21x9 = ScreenRatioRounding::RoundToOneDecimal(21.0 / 9.0);

  // Screen width / height in pixels, divided as floats, then rounded to one decimal place.
  static float ScreenRatio();
  static bool IsScreenWider(float widerThan) { return ScreenRatio() > widerThan; }
  static bool IsScreenLessWide(float lessWideThan) { return ScreenRatio() < lessWideThan; }

  static bool IsScreenWiderThan4x3() { return IsScreenWider(ratio4x3); }
  static bool IsScreenWiderThan3x2() { return IsScreenWider(ratio3x2); }
  static bool IsScreenWiderThan16x10() { return IsScreenWider(ratio16x10); }
  static bool IsScreenWiderThan16x9() { return IsScreenWider(ratio16x9); }
  static bool IsScreenLessWideThan21x9() { return IsScreenLessWide(ratio21x9); }
  static bool IsScreenLessWideThan16x9() { return IsScreenLessWide(ratio16x9); }
  static bool IsScreenLessWideThan16x10() { return IsScreenLessWide(ratio16x10); }
  static bool IsScreenLessWideThan4x3() { return IsScreenLessWide(ratio4x3); }
};
