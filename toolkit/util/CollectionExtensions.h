// Helpers on lists: emptiness that also covers an absent list, a random pick and a shuffle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace CollectionExtensions {

// A list passed by pointer stands for one that may be absent (nullptr).
template <class T>
bool IsNullOrEmpty(const std::vector<T>& list) {
  return list.empty();
}

template <class T>
bool IsNullOrEmpty(const std::vector<T>* list) {
  return list == nullptr || list->empty();
}

// One element picked uniformly with the shared generator, so a seeded run repeats its picks.
// An empty or absent list gives T's empty value and draws nothing.
template <class T>
T Random(const std::vector<T>& list) {
  if (list.empty()) return T{};
  int index = engine::Random::Range(0, static_cast<int>(list.size()));
  return list[static_cast<std::size_t>(index)];
}

template <class T>
T Random(const std::vector<T>* list) {
  if (IsNullOrEmpty(list)) return T{};
  return Random(*list);
}

// Reorders the list in place (Fisher-Yates, from the end towards the front; every element may
// stay where it is). It uses a generator of its own, made for this call, so that a shuffle never
// shifts the sequence the shared generator gives to Random and the rest of a seeded run.
template <class T>
void Shuffle(std::vector<T>& list) {
  std::size_t n = list.size();
  if (n <= 1) return;
  auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::random_device device;
  engine::RandomGenerator generator(device() ^ static_cast<std::uint32_t>(now) ^
                                    static_cast<std::uint32_t>(now >> 32));
  while (n > 1) {
    std::size_t k = generator.Below(static_cast<std::uint32_t>(n));
    T value = std::move(list[k]);
    --n;
    list[k] = std::move(list[n]);
    list[n] = std::move(value);
  }
}

}  // namespace CollectionExtensions
