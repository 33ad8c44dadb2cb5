// The output limiter: a look-ahead gain that falls in straight steps before a peak and rises in
// straight steps after it.
#include "engine/audio/detail/OutputLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

OutputLimiter::OutputLimiter(int sampleRate)
    : delay_(std::max(1, static_cast<int>(std::lround(sampleRate * kLookAheadSeconds)))),
      attackStep_(1.0f / static_cast<float>(delay_)),
      releaseStep_(static_cast<float>(1.0 / std::max(1.0, sampleRate * kReleaseSeconds))),
      held_(static_cast<std::size_t>(delay_) * 2, 0.0f) {}

void OutputLimiter::Process(float* interleaved, int frames) {
  if (frames <= 0) return;
  const std::size_t count = static_cast<std::size_t>(frames);
  const std::size_t delay = static_cast<std::size_t>(delay_);
  const std::size_t joinedFrames = delay + count;
  joined_.resize(joinedFrames * 2);
  std::memcpy(joined_.data(), held_.data(), delay * 2 * sizeof(float));
  std::memcpy(joined_.data() + delay * 2, interleaved, count * 2 * sizeof(float));
  float peak = 0;
  for (float sample : joined_) peak = std::max(peak, std::abs(sample));

  if (gain_ >= 1 && peak <= kCeiling) {
    // The usual case: nothing to limit, the block only moves through the look-ahead.
    std::memcpy(interleaved, joined_.data(), count * 2 * sizeof(float));
  } else {
    const bool loud = peak > kCeiling;
    if (loud) {
      allowed_.resize(joinedFrames);
      for (std::size_t j = 0; j < joinedFrames; ++j) {
        float level = std::max(std::abs(joined_[2 * j]), std::abs(joined_[2 * j + 1]));
        allowed_[j] = level > kCeiling ? kCeiling / level : 1.0f;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      // The gain may be at most what each frame of the look-ahead allows, plus one attack step
      // per frame that frame is still away: so it reaches each peak's level by that peak, and
      // never falls by more than one step per frame.
      float need = 1;
      if (loud) {
        for (std::size_t k = 0; k <= delay; ++k) {
          need = std::min(need, allowed_[i + k] + static_cast<float>(k) * attackStep_);
        }
      }
      gain_ = std::min(need, gain_ + releaseStep_);
      interleaved[2 * i] = joined_[2 * i] * gain_;
      interleaved[2 * i + 1] = joined_[2 * i + 1] * gain_;
    }
  }
  std::memcpy(held_.data(), joined_.data() + count * 2, delay * 2 * sizeof(float));
}

}  // namespace engine
