// Keeps a stereo mix within full scale where voices, music and effects meet, without clipping:
// the mix is delayed by a short look-ahead, so that the gain can fall smoothly before a peak
// arrives, and rises back slowly after it. Below full scale the mix passes through untouched
// (only delayed), at the cost of one scan for the peak per block.
#pragma once

#include <vector>

namespace engine {

class OutputLimiter final {
 public:
  // Full scale: no sample leaves with a larger magnitude.
  static constexpr float kCeiling = 1.0f;
  static constexpr double kLookAheadSeconds = 0.002;
  // The time the gain takes to come back from silence to 1 after a peak.
  static constexpr double kReleaseSeconds = 0.1;

  explicit OutputLimiter(int sampleRate);

  // The look-ahead in frames: how much later than it came in a frame leaves Process.
  int delayFrames() const { return delay_; }
  // The gain applied to the last frame that left (1 while nothing was too loud).
  float gain() const { return gain_; }

  // Limits `frames` interleaved stereo frames in place. The output is the input delayed by
  // delayFrames(); the first call's first frames are silence. The same input gives the same
  // output however it is cut into blocks.
  void Process(float* interleaved, int frames);

 private:
  int delay_;
  float attackStep_;   // per frame, while falling: from 1 to 0 within the look-ahead
  float releaseStep_;  // per frame, while rising
  float gain_ = 1;
  std::vector<float> held_;     // the look-ahead: the last delay_ frames that came in
  std::vector<float> joined_;   // held_ then the block, as one run
  std::vector<float> allowed_;  // per frame of joined_: the largest gain that keeps it in range
};

}  // namespace engine
