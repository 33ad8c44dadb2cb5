// The shared random generator.
#include "engine/core/Random.h"

namespace engine {

namespace {
std::mt19937& Gen() {
  static std::mt19937 gen{5489u};
  return gen;
}
}  // namespace

void Random::Seed(std::uint32_t seed) { Gen().seed(seed); }

std::mt19937& Random::Generator() { return Gen(); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Gen());
}

float Random::Value() {
  // 24 bits give every float step of [0, 1] and let 1 itself come up.
  std::uint32_t bits = Gen()() >> 8;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace engine
