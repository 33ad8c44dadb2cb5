// Vector helpers: rounding to decimal places with ties to even.
#include "toolkit/util/VectorExtensions.h"

#include <cfloat>
#include <cmath>

#include "toolkit/util/Rounding.h"

namespace VectorExtensions {

namespace {

// From 2^23 up every float is a whole number, so there is nothing left to round.
constexpr float kWholeFromHere = 8388608.0f;

// Rounds x to a multiple of 1 / scale, or of scale when divide is set (scale >= 1).
float RoundScaled(float x, float scale, bool divide) {
  float scaled = divide ? x / scale : x * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= kWholeFromHere) return x;
  // Written out rather than left to nearbyint, so that it does not hang on the rounding mode.
  const auto r = static_cast<float>(Rounding::RoundHalfToEven(scaled));
  return divide ? r * scale : r / scale;
}

}  // namespace

engine::Vec2 Round(engine::Vec2 v, int decimals) {
  // 10^decimals truncated to a whole number, then used as a float: 1, 10, 100, ...
  bool divide = decimals < 0;
  double power = std::trunc(std::pow(10.0, divide ? -static_cast<double>(decimals) : decimals));
  if (power > FLT_MAX) {
    // Beyond a float's range: more places than a float holds keep the vector, rounding to a
    // multiple of so large a number gives zero.
    if (!divide) return v;
    auto zero = [](float x) { return std::isfinite(x) ? std::copysign(0.0f, x) : x; };
    return {zero(v.x), zero(v.y)};
  }
  float scale = static_cast<float>(power);
  return {RoundScaled(v.x, scale, divide), RoundScaled(v.y, scale, divide)};
}

}  // namespace VectorExtensions
