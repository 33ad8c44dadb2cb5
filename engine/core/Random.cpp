// The shared random generator: MT19937 and its draws, in fixed-width integer arithmetic only.
#include "engine/core/Random.h"

namespace engine {

void RandomGenerator::Seed(std::uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kStateSize; ++i) {
    std::uint32_t previous = state_[i - 1];
    state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
  }
  index_ = kStateSize;
}

void RandomGenerator::Twist() {
  constexpr int kShift = 397;
  constexpr std::uint32_t kMatrix = 0x9908b0dfu;
  for (int i = 0; i < kStateSize; ++i) {
    std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % kStateSize] & 0x7fffffffu);
    state_[i] = state_[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  index_ = 0;
}

std::uint32_t RandomGenerator::Next() {
  if (index_ >= kStateSize) Twist();
  std::uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

std::uint32_t RandomGenerator::Below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Multiply and keep the high word (D. Lemire, "Fast random integer generation in an
  // interval", 2019): a product whose low word falls under 2^32 mod bound would make the
  // first values of the range more likely, so it is drawn again. The GCC library's
  // std::uniform_int_distribution draws the same way from a 32-bit generator, so the seeded runs of
  // the desktop build keep their sequences.
  std::uint64_t product = std::uint64_t{Next()} * bound;
  auto low = static_cast<std::uint32_t>(product);
  if (low < bound) {
    const std::uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      product = std::uint64_t{Next()} * bound;
      low = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // In unsigned arithmetic the width of any int range fits, and wraps back into range.
  const std::uint32_t width =
      static_cast<std::uint32_t>(maxExclusive) - static_cast<std::uint32_t>(minInclusive);
  return static_cast<int>(static_cast<std::uint32_t>(minInclusive) + Below(width));
}

float RandomGenerator::Value() {
  // 24 bits give every float step of [0, 1] and let 1 itself come up.
  std::uint32_t bits = Next() >> 8;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

RandomGenerator& Random::Generator() {
  static RandomGenerator shared;
  return shared;
}

}  // namespace engine
