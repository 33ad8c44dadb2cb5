// The shared random generator of the program: one sequence, seedable so that a run repeats, and
// the same sequence on every platform (the desktop, the browser): the generator and every draw
// over it are written here, so no standard library's distributions decide a seeded game.
#pragma once

#include <cstdint>

namespace engine {

// A 32-bit Mersenne twister (the standard MT19937: the same outputs as std::mt19937 for a seed)
// with the draws the program needs.
class RandomGenerator final {
 public:
  static constexpr std::uint32_t kDefaultSeed = 5489u;

  explicit RandomGenerator(std::uint32_t seed = kDefaultSeed) { Seed(seed); }
  void Seed(std::uint32_t seed);
  // The next 32 bits of the sequence.
  std::uint32_t Next();
  // Uniform in [0, bound); 0 for a bound of 0. Unbiased (a draw that would favour some values
  // is drawn again), so it may take more than one output.
  std::uint32_t Below(std::uint32_t bound);
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [0, 1], both ends included.
  float Value();
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);

 private:
  static constexpr int kStateSize = 624;
  void Twist();
  std::uint32_t state_[kStateSize];
  int index_ = kStateSize;
};

// The program's one shared sequence (seeded by the engine from the command line).
class Random final {
 public:
  static void Seed(std::uint32_t seed) { Generator().Seed(seed); }
  static int Range(int minInclusive, int maxExclusive) {
    return Generator().Range(minInclusive, maxExclusive);
  }
  static float Range(float minInclusive, float maxInclusive) {
    return Generator().Range(minInclusive, maxInclusive);
  }
  static float Value() { return Generator().Value(); }
  static RandomGenerator& Generator();
};

}  // namespace engine
