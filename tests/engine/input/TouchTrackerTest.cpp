// Touches from finger reports: a cancel is an end of its own, reported in the next frame when it
// came in the touch's first frame; finger ids stay small and are freed after the end. (The
// desktop window's tests drive the same tracker through SDL's finger events.)
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/input/TouchTracker.h"

namespace engine {
namespace {

using Fingers = std::vector<std::pair<int, TouchPhase>>;

Fingers Frame(TouchTracker& t) {
  std::vector<Touch> touches;
  t.AppendTo(touches);
  t.NextFrame();
  Fingers out;
  for (const Touch& touch : touches) out.emplace_back(touch.fingerId, touch.phase);
  return out;
}

TEST(TouchTracker, ACancelIsAnEndOfItsOwnAndWaitsForTheTouchsFirstFrame) {
  using P = TouchPhase;
  TouchTracker t;
  t.Down(40, {1, 1});
  t.Down(41, {2, 2});
  t.Lift(41, {2, 2}, P::Canceled);  // canceled in the frame it began
  EXPECT_EQ(Frame(t), (Fingers{{0, P::Began}, {1, P::Began}}));
  t.Lift(40, {3, 3}, P::Canceled);
  EXPECT_EQ(Frame(t), (Fingers{{0, P::Canceled}, {1, P::Canceled}}));
  EXPECT_TRUE(Frame(t).empty());
  // Both ids are free again; the platform's id may come back for another finger.
  t.Down(41, {4, 4});
  EXPECT_EQ(Frame(t), (Fingers{{0, P::Began}}));
}

TEST(TouchTracker, ReportsOfFingersItDoesNotKnowAreIgnored) {
  TouchTracker t;
  t.Move(7, {1, 1});
  t.Lift(7, {1, 1}, TouchPhase::Ended);
  EXPECT_TRUE(Frame(t).empty());
}

}  // namespace
}  // namespace engine
