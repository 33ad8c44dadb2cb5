// Frame clock.
#include "engine/core/Time.h"

namespace engine {

void Time::BeginFrame(float unscaledDeltaSeconds) {
  // A negative step counts as zero, so neither clock runs backwards.
  if (unscaledDeltaSeconds < 0) unscaledDeltaSeconds = 0;
  state_.unscaledDelta = unscaledDeltaSeconds;
  // At scale 0.5, a 0.02 s step adds 0.01 to game time.
  state_.delta = unscaledDeltaSeconds * state_.timeScale;
  state_.realTime += unscaledDeltaSeconds;
  state_.time += state_.delta;
  ++state_.frame;
}

// The time scale returns to 1 too.
void Time::Reset() { state_ = kStart; }

}  // namespace engine
