// Cubic Hermite evaluation of keyframed curves.
#include "engine/core/AnimationCurve.h"

#include <algorithm>

namespace engine {

// Keeps keys_ in time order, which the binary searches in AddKey and Evaluate rely on; the stable
// sort leaves keys of equal time in their given order.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::AddKey(Keyframe k) {
  // A key whose time is already present goes after its equals, so existing indices before it stay
  // valid.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                             [](float t, const Keyframe& key) { return t < key.time; });
  it = keys_.insert(it, k);
  return static_cast<int>(it - keys_.begin());
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  // A time that is not a number reads as the start, never as a place between keys.
  if (!(t > keys_.front().time)) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // The guards above leave t strictly between the first and last times, so hi is neither begin()
  // nor end() and hi - 1 exists.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float v, const Keyframe& key) { return v < key.time; });
  const Keyframe& k1 = *hi;
  const Keyframe& k0 = *(hi - 1);
  float d = k1.time - k0.time;
  if (d <= 0) return k1.value;
  float s = (t - k0.time) / d;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per unit of time, so d scales them to the segment. Keys (0, 0) and (2, 10)
  // with outTangent 4 and inTangent 0 give, at t = 1, s = 0.5 and 0 + 0.125 * 2 * 4 + 0.5 * 10 =
  // 6.
  return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * d * k0.outTangent +
         (-2 * s3 + 3 * s2) * k1.value + (s3 - s2) * d * k1.inTangent;
}

}  // namespace engine
