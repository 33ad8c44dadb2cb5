// The shared random generator of the program: one sequence, seedable so that a run repeats.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random final {
 public:
  static void Seed(std::uint32_t seed);
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1], both ends included.
  static float Value();
  // The generator itself, for code that needs a standard distribution.
  static std::mt19937& Generator();
};

}  // namespace engine
