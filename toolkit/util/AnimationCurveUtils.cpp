// Stock animation curves and a text dump of a curve's keys.
#include "toolkit/util/AnimationCurveUtils.h"

#include "engine/core/Log.h"

namespace AnimationCurveUtils {

using engine::AnimationCurve;
using engine::Keyframe;

// Builds preset curves from keys of time, value, incoming tangent and outgoing tangent, and prints
// such keys as text. The general eases take their end points from the caller, and the short 01
// eases pass them (0, 0) and (1, 1); the other shapes spell out their own keys. No state is
// shared, so calls may come in any order.
AnimationCurve EaseOut(float startTime, float startValue, float endTime, float endValue) {
  return AnimationCurve({{startTime, startValue, 0, 1}, {endTime, endValue, 0, 1}});
}

AnimationCurve EaseIn(float startTime, float startValue, float endTime, float endValue) {
  // Tangents do not scale with the span: EaseIn(0, 0, 2, 10) still arrives at slope 1, though its
  // average slope is 5.
  return AnimationCurve({{startTime, startValue, 1, 0}, {endTime, endValue, 1, 0}});
}

AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue) {
  return AnimationCurve({{startTime, startValue, 0, 0}, {endTime, endValue, 0, 0}});
}

AnimationCurve EaseOut01() { return EaseOut(0, 0, 1, 1); }

AnimationCurve LongEaseOut01() {
  return AnimationCurve({{0, 0, 2, 2}, {0.5f, 0.88f, 0.737f, 0.737f}, {1, 1, 0, 0}});
}

AnimationCurve EaseIn01() { return EaseIn(0, 0, 1, 1); }

AnimationCurve LongEaseIn01() {
  // The middle value mirrors LongEaseOut01 (0.12 = 1 - 0.88), but the slopes 0.835 and 0.737
  // differ, so neither curve is an exact mirror.
  return AnimationCurve({{0, 0, 0, 0}, {0.5f, 0.12f, 0.835f, 0.835f}, {1, 1, 2, 2}});
}

AnimationCurve EaseInOut01() { return EaseInOut(0, 0, 1, 1); }

AnimationCurve Pulse01() {
  return AnimationCurve({{0, 1, 0, 0}, {0.5f, 1.1f, 0, 0}, {1, 1, 0, 0}});
}

AnimationCurve PulseRelative01() {
  return AnimationCurve({{0, 0.95f, 0, 0}, {0.5f, 1.05f, 0, 0}, {1, 0.95f, 0, 0}});
}

AnimationCurve RiseAndFall01() {
  return AnimationCurve({{0, 0, 0, 0},
                         {0.4f, 0.95f, 1.08f, 1.15f},
                         {0.5f, 1, 0, 0},
                         {0.6f, 0.95f, -1.3f, -1.37f},
                         {1, 0, 0, 0}});
}

AnimationCurve BounceOut01() {
  return AnimationCurve({{0, 0, 0, 0}, {0.25f, 0.05f, 0, 0}, {1, -1, -1.4f, 0}});
}

std::string DumpAnimationCurveKeys(const AnimationCurve& inspectedCurve) {
  std::string out = "@time value inTangent/outTangent\n";
  // A curve without keys yields the header alone.
  for (const Keyframe& k : inspectedCurve.keys()) {
    out += engine::Format("@{0} {1} in/out {2}/{3}\n", k.time, k.value, k.inTangent, k.outTangent);
  }
  return out;
}

}  // namespace AnimationCurveUtils
