// Finding the first active component of a type among the loaded scene objects.
#pragma once

#include "engine/core/World.h"

namespace ObjectUtils {

// Stores the first active, enabled component of type T (in creation order) in `component`, or
// null, and says whether there was one. `assertPresence` is accepted and has no effect: nothing
// is logged when none is found.
template <class T>
bool FindOfType(T*& component, bool assertPresence = false) {
  (void)assertPresence;
  component = engine::World::HasCurrent() ? engine::World::Current().FindFirst<T>() : nullptr;
  return component != nullptr;
}

}  // namespace ObjectUtils
