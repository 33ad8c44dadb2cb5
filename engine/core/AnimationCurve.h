// A keyframed curve: keys with time, value and tangents, joined by cubic Hermite segments.
#pragma once

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
  constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve final {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Value at time t. Before the first key the curve holds the first value, after the last key
  // the last value (callers evaluate within the keys' range). A curve without keys is 0.
  float Evaluate(float t) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  // Inserts a key in time order; returns its index.
  int AddKey(Keyframe k);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
