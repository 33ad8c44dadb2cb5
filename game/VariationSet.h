// Lists of interchangeable alternatives (sounds here) with a random pick that avoids repeating
// the previous pick.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"

template <class T>
class VariationSet {
 public:
  std::vector<T> items;

  int Count() const { return static_cast<int>(items.size()); }
  int RandomIndex() const { return engine::Random::Range(0, Count()); }

  // One item, or the empty value when the list is empty. With excludeLastPick a set of two or
  // more never gives the same item twice in a row.
  T Random(bool excludeLastPick) {
    if (items.empty()) return T{};
    int index;
    do {
      index = RandomIndex();
    } while (Count() != 1 && excludeLastPick && index == lastIndex);
    lastIndex = index;
    return items[static_cast<size_t>(index)];
  }

 protected:
  VariationSet() = default;
  explicit VariationSet(std::vector<T> list) : items(std::move(list)) {}

 private:
  int lastIndex = -1;
};

using AudioClipRef = std::shared_ptr<engine::AudioClip>;

class AudioClipSet final : public VariationSet<AudioClipRef> {
 public:
  explicit AudioClipSet(std::vector<AudioClipRef> clips = {}) : VariationSet(std::move(clips)) {}
  static void Reflect(engine::TypeBuilder<AudioClipSet>& t) {
    t.Field("items", &AudioClipSet::items);
  }
};

namespace VariationSetExtensions {
// True when the set is absent or has no items.
template <class T>
bool IsNullOrEmpty(const VariationSet<T>* set) {
  return set == nullptr || set->items.empty();
}
}  // namespace VariationSetExtensions
