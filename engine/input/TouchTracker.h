// Fingers on a touch screen as frames see them: the platform's reports per finger (down, moved,
// lifted or canceled), which may come several in one frame, become one touch per finger with its
// phase in that frame and a small finger id of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

class TouchTracker final {
 public:
  // The platform's id names a finger while it touches; a platform may give the same id to its
  // next finger at once.
  void Down(std::int64_t platformId, Vec2 position);
  void Move(std::int64_t platformId, Vec2 position);
  // `end` is Ended or Canceled. A touch that began in this frame reports Began now and its end
  // in the next frame, so that no frame sees a touch that neither began nor ended.
  void Lift(std::int64_t platformId, Vec2 position, TouchPhase end);

  // The touches of this frame, appended to `out`.
  void AppendTo(std::vector<Touch>& out) const;
  // After a frame took its touches: those that ended are gone (their finger ids free again), the
  // others stand still until a report moves them.
  void NextFrame();

 private:
  struct State {
    std::int64_t platformId;
    int fingerId;
    TouchPhase phase;
    Vec2 position;
    bool endPending;      // lifted in the frame it began: its end goes out next frame
    TouchPhase endPhase;  // Ended or Canceled, for a pending end
    bool finished() const {
      return endPending || phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    }
  };
  // The touch the platform's id names now; a finished one may share its id with a newer one.
  State* Live(std::int64_t platformId);
  int FreeFingerId() const;

  std::vector<State> touches_;
};

}  // namespace engine
