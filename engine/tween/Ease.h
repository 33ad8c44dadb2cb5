// Easing functions for tweens: the standard in/out/in-out families, evaluated on a 0..1 progress.
#pragma once

#include <string_view>

namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Number of members of Ease; they are numbered 0 .. kEaseCount - 1.
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The overshoot of the back eases (about 10 % past the target for OutBack).
inline constexpr float kBackOvershoot = 1.70158f;

// The eased value at progress t. t is clamped to 0..1; every ease gives exactly 0 at 0 and 1 at 1,
// while the back and elastic eases leave 0..1 in between.
float Evaluate(Ease ease, float t);

// The member's name as written in code and content files ("OutBack"); "" for a value outside
// the enumeration.
std::string_view EaseName(Ease ease);
// Reads a name written by EaseName; false (and out untouched) for an unknown name.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
