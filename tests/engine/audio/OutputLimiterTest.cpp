// The output limiter: below full scale the mix only moves through the look-ahead; above it no
// sample leaves too loud, the gain moves in bounded steps, comes back after the peak, and the
// result does not depend on how the mix is cut into blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/detail/OutputLimiter.h"

using engine::OutputLimiter;

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Interleaved stereo: a tone whose amplitude follows `amplitude(frame)`, right a little softer.
template <typename Amplitude>
std::vector<float> Tone(int frames, Amplitude amplitude) {
  std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    float s = static_cast<float>(amplitude(i) * std::sin(2 * kPi * 440 * i / kRate));
    mix[2 * i] = s;
    mix[2 * i + 1] = 0.8f * s;
  }
  return mix;
}

// Runs `input` through a fresh limiter in blocks of `block` frames; also keeps the gain after
// each frame when `gains` is given (one block per frame then).
std::vector<float> Limit(std::vector<float> input, int block, std::vector<float>* gains = nullptr) {
  OutputLimiter limiter(kRate);
  const int frames = static_cast<int>(input.size() / 2);
  for (int at = 0; at < frames; at += block) {
    limiter.Process(input.data() + 2 * at, std::min(block, frames - at));
    if (gains) gains->push_back(limiter.gain());
  }
  return input;
}

}  // namespace

TEST(OutputLimiter, AMixWithinFullScaleLeavesUnchangedAfterTheLookAhead) {
  const std::vector<float> quiet = Tone(4800, [](int) { return 0.99; });
  const std::vector<float> out = Limit(quiet, 512);
  const int delay = OutputLimiter(kRate).delayFrames();
  EXPECT_EQ(delay, 96);  // 2 ms
  for (int i = 0; i < delay * 2; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (std::size_t i = delay * 2; i < out.size(); ++i) ASSERT_EQ(out[i], quiet[i - delay * 2]) << i;
}

TEST(OutputLimiter, ALoudBurstIsHeldAtFullScaleAndTheGainFallsBeforeItAndRecoversAfter) {
  // Quiet, then 0.2 s at three times full scale (a sudden onset), then quiet for 0.3 s.
  const int burstFrom = 4800, burstTo = 14400, frames = 28800;
  const std::vector<float> input =
      Tone(frames, [&](int i) { return i >= burstFrom && i < burstTo ? 3.0 : 0.5; });
  std::vector<float> gains;
  const std::vector<float> out = Limit(input, 1, &gains);
  const OutputLimiter probe(kRate);
  const int delay = probe.delayFrames();

  float peak = 0;
  for (float s : out) peak = std::max(peak, std::abs(s));
  EXPECT_LE(peak, OutputLimiter::kCeiling + 1e-6f);
  EXPECT_GT(peak, 0.95f);  // held at full scale, not far below it

  // Each frame leaves as its input times the gain of that moment: the shape is kept.
  for (int i = delay; i < frames; i += 97) {
    ASSERT_NEAR(out[2 * i], input[2 * (i - delay)] * gains[i], 1e-6f) << i;
  }
  // The gain falls by at most one step per frame (no click at the onset), starting before the
  // burst leaves, and rises by at most the release step.
  const float attack = 1.0f / delay, release = 1.0f / (kRate * 0.1f);
  for (std::size_t i = 1; i < gains.size(); ++i) {
    ASSERT_GE(gains[i], gains[i - 1] - attack - 1e-6f) << i;
    ASSERT_LE(gains[i], gains[i - 1] + release + 1e-6f) << i;
  }
  EXPECT_LT(gains[burstFrom + delay - 1], 1.0f);  // already falling as the onset leaves
  EXPECT_EQ(gains[burstFrom - 1], 1.0f);          // not before its look-ahead
  EXPECT_EQ(gains.back(), 1.0f);                  // back to 1 within the release time
  EXPECT_LT(gains[burstTo + delay + 100], 1.0f);  // but not at once
}

TEST(OutputLimiter, TheResultDoesNotDependOnHowTheMixIsCutIntoBlocks) {
  const std::vector<float> input =
      Tone(9600, [](int i) { return i > 3000 && i < 5000 ? 2.5 : 0.7; });
  const std::vector<float> whole = Limit(input, 9600);
  for (int block : {1, 7, 96, 97, 2048}) {
    EXPECT_EQ(Limit(input, block), whole) << "blocks of " << block;
  }
}
