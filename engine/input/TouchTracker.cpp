// Touches per frame from the platform's finger reports.
#include "engine/input/TouchTracker.h"

#include <algorithm>

namespace engine {

// Reports change a list of touches during a frame, AppendTo copies that list out, and NextFrame
// then ages it for the following frame. A touch that has ended stays listed until NextFrame, so a
// lookup by platform id must skip it.
TouchTracker::State* TouchTracker::Live(std::int64_t platformId) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [platformId](const State& t) {
    return t.platformId == platformId && !t.finished();
  });
  return it == touches_.end() ? nullptr : &*it;
}

// Takes the lowest number not in the list: with 0 and 2 taken it returns 1. Ended touches still
// hold theirs, so two touches in one frame never share an id.
int TouchTracker::FreeFingerId() const {
  int finger = 0;
  while (std::any_of(touches_.begin(), touches_.end(),
                     [finger](const State& t) { return t.fingerId == finger; })) {
    ++finger;
  }
  return finger;
}

void TouchTracker::Down(std::int64_t platformId, Vec2 position) {
  if (State* live = Live(platformId)) {
    // The end of the last touch with this id was lost: it goes on as a new touch.
    live->phase = TouchPhase::Began;
    live->position = position;
    return;
  }
  touches_.push_back(
      {platformId, FreeFingerId(), TouchPhase::Began, position, false, TouchPhase::Ended});
}

void TouchTracker::Move(std::int64_t platformId, Vec2 position) {
  State* live = Live(platformId);
  if (!live) return;
  live->position = position;
  // A touch that moves in its first frame still reports Began, at the newest position.
  if (live->phase != TouchPhase::Began) live->phase = TouchPhase::Moved;
}

void TouchTracker::Lift(std::int64_t platformId, Vec2 position, TouchPhase end) {
  State* live = Live(platformId);
  if (!live) return;
  live->position = position;
  // Overwriting the phase here would lose the Began, so the end is parked until NextFrame.
  if (live->phase == TouchPhase::Began) {
    live->endPending = true;
    live->endPhase = end;
  } else {
    live->phase = end;
  }
}

void TouchTracker::AppendTo(std::vector<Touch>& out) const {
  for (const State& t : touches_) out.push_back({t.fingerId, t.position, t.phase});
}

void TouchTracker::NextFrame() {
  // Erasing must come before pending ends are applied; the other way round, a quick tap's end
  // would be removed before a frame saw it.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const State& t) {
                                  return t.phase == TouchPhase::Ended ||
                                         t.phase == TouchPhase::Canceled;
                                }),
                 touches_.end());
  for (State& t : touches_) {
    if (t.endPending) {
      t.phase = t.endPhase;
      t.endPending = false;
    } else {
      t.phase = TouchPhase::Stationary;
    }
  }
}

}  // namespace engine
