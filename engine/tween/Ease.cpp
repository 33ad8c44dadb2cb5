// Easing functions: the classic closed forms of each family.
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

namespace {

// Turns a progress value into an eased one, and maps each ease to its name and back. Evaluate
// settles both ends first, then picks a closed form, leaning on the power and bounce helpers; the
// in and in-out bounces are mirrored or halved from OutBounce. The name lookups share one table
// indexed by the enum value. Nothing here keeps state between calls.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    // Shifts t to the middle of this arc, so the parabola dips to 0.75 there and is back at 1 at
    // both edges: half a width is 0.5 / d, and n * (0.5 / d)^2 = 0.25. The later arcs join the
    // same way.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Pow(float base, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= base;
  return r;
}

// In, out and in-out of t^n.
float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1 - Pow(1 - t, n); }
float InOutPow(float t, int n) {
  // Both halves meet at 0.5. With n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
  // 0.25 / 2 = 0.875.
  return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2;
}

// The order must match the enum's, since EaseName and ParseEase convert between index and value by
// a plain cast.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InElastic",  "OutElastic", "InOutElastic", "InBack",    "OutBack",    "InOutBack",
    "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

float Evaluate(Ease ease, float t) {
  // Written so that NaN (which fails every comparison) lands at the start.
  if (!(t > 0)) return 0;
  // From here on t lies strictly between 0 and 1, which keeps the square roots of the circular
  // eases real.
  if (t >= 1) return 1;
  constexpr float c1 = kBackOvershoot;
  constexpr float c2 = c1 * 1.525f;
  constexpr float c3 = c1 + 1;
  constexpr float c4 = 2 * kPi / 3;
  constexpr float c5 = 2 * kPi / 4.5f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    // The exponential forms do not reach 0 and 1 by themselves; the ends are handled above.
    case Ease::InExpo:
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InElastic:
      // The 10.75 offset puts the sine at -1 when t = 1: (10 - 10.75) * c4 = -pi / 2, so the swing
      // ends on 1.
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic:
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5) / 2 + 1;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::InOutBack: {
      float u = 2 * t;
      if (t < 0.5f) return u * u * ((c2 + 1) * u - c2) / 2;
      // Now u runs from -1 to 0; at t = 0.5 this half gives (-1 + 2) / 2 = 0.5, where the first
      // half ends.
      u -= 2;
      return (u * u * ((c2 + 1) * u + c2) + 2) / 2;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enumeration, which then eases linearly.
  return t;
}

std::string_view EaseName(Ease ease) {
  int i = static_cast<int>(ease);
  if (i < 0 || i >= kEaseCount) return {};
  return kNames[static_cast<size_t>(i)];
}

bool ParseEase(std::string_view name, Ease& out) {
  for (int i = 0; i < kEaseCount; ++i) {
    // The match is exact and case-sensitive.
    if (kNames[static_cast<size_t>(i)] == name) {
      out = static_cast<Ease>(i);
      return true;
    }
  }
  return false;
}

}  // namespace engine
