// Stock animation curves (eases, pulses, a rise and fall, a bounce) and a text dump of keys.
#pragma once

#include <string>

#include "engine/core/AnimationCurve.h"

// Every factory returns a curve of its own, so a caller may change what it gets without
// affecting anyone else.
namespace AnimationCurveUtils {

// Keys (startTime, startValue, 0, 1), (endTime, endValue, 0, 1).
engine::AnimationCurve EaseOut(float startTime, float startValue, float endTime, float endValue);
// Keys (startTime, startValue, 1, 0), (endTime, endValue, 1, 0).
engine::AnimationCurve EaseIn(float startTime, float startValue, float endTime, float endValue);
// Flat at both ends: keys (startTime, startValue, 0, 0), (endTime, endValue, 0, 0).
engine::AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue);

// The curves below all run over the time range 0 to 1.
engine::AnimationCurve EaseOut01();
engine::AnimationCurve LongEaseOut01();
engine::AnimationCurve EaseIn01();
engine::AnimationCurve LongEaseIn01();
engine::AnimationCurve EaseInOut01();
// 1 -> 1.1 -> 1: a scale pulse around the rest size.
engine::AnimationCurve Pulse01();
// 0.95 -> 1.05 -> 0.95: a pulse around 1 for values that multiply a size.
engine::AnimationCurve PulseRelative01();
// 0 -> 1 at the middle -> 0: the lift of a card while it turns.
engine::AnimationCurve RiseAndFall01();
// A short dip to 0.05 and then down to -1 (it ends at -1, not +1).
engine::AnimationCurve BounceOut01();

// The header "@time value inTangent/outTangent\n", then per key, in order,
// "@time value in/out inTangent/outTangent\n", numbers in their shortest form (0.5, -1.37).
std::string DumpAnimationCurveKeys(const engine::AnimationCurve& inspectedCurve);

}  // namespace AnimationCurveUtils
