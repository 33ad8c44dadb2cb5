// The pointer's way into the scene: each frame's mouse and touch input turned into widget events
// (enter, exit, down, up, click), button clicks, input-field focus and typing, and taps on 2D
// colliders.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

class World;
class Graphic;
class BoxCollider2D;
class SceneObject;

// The pointer's state between frames (the press, what is hovered, the last hover test), owned by
// the engine. Dispatch runs once per frame in FramePhase::Input (a second call in the same frame
// does nothing):
// - Positions are screen pixels (origin bottom left, Screen::width/height), turned into world
//   points by the main camera; without a camera nothing is hit.
// - The frame's button events are handled in the order they came, so a press and a release
//   in one frame still make a click or a tap. Only the primary button (0) counts.
// - The first touch acts as the primary button; further fingers are ignored while it is down.
//   Mouse events are ignored while a touch is down and for half a second of real time after
//   touch input, so a tap that a backend also reports as a mouse press never counts twice.
// - Hit testing: the topmost widget under the point (by its canvas's sorting layer and order,
//   then hierarchy order, as drawn) among active, enabled graphics that are raycast targets
//   under an enabled canvas and under no canvas group that stops blocking; else the topmost
//   BoxCollider2D. A widget is above a collider unless the collider's sprite sorts strictly
//   higher (layer, then order) than the widget's canvas, so a background picture on a lower
//   canvas does not swallow taps meant for the cards in front of it.
// - Events go from the hit graphic's object up its parents to the first object with a Button,
//   an InputField or an EventTrigger; that object takes down, up and click. A click is a
//   release over the object that took the press. Enter and exit go to every object of that
//   chain as the pointer comes and goes. On touch the pointer enters with the finger's press and
//   exits when it lifts.
// - A press anywhere but on the focused input field ends its editing; a click on a field gives
//   it the focus; the focused field then gets the frame's typing.
// - A collider tap: a press and a release on the same collider (topmost at both moments) calls
//   OnTap of every enabled TapHandler component on the collider's object.
// - Hover is tested again only when the pointer moved, pressed or lifted, or the scene, the
//   screen or the camera changed since the last test; a still pointer over a still scene costs
//   no hit test.
class PointerDispatcher final {
 public:
  PointerDispatcher();
  ~PointerDispatcher();
  PointerDispatcher(const PointerDispatcher&) = delete;
  PointerDispatcher& operator=(const PointerDispatcher&) = delete;

  void Dispatch(World& world);
  // A press and a release of the primary pointer made by other input at a screen point (the
  // keyboard's focus choosing what it is on): they reach widgets and colliders exactly as a tap
  // at that point does, hover included. A press while the pointer is down does nothing; mouse
  // and touch releases leave this press alone, and a release with no such press does nothing.
  void PressAt(World& world, Vec2 pixels);
  void ReleaseAt(World& world, Vec2 pixels);
  // Whether the primary pointer is down (by any input).
  bool pressed() const;
  // Hit tests made for hovering so far (tests and benchmarks read it).
  std::uint64_t hoverTests() const;

  struct State;  // defined where it is used

 private:
  std::unique_ptr<State> state_;
};

// What PointerDispatcher::Dispatch would hit at a world point: at most one of the two is set.
struct PointerHit {
  Graphic* widget = nullptr;
  BoxCollider2D* collider = nullptr;
};
PointerHit RaycastWorldPoint(const World& world, Vec2 worldPoint);
// The object that takes the events of a hit widget: the first from the widget's object up its
// parents with a live Button, InputField or EventTrigger; null when there is none.
SceneObject* PointerHandlerOf(const Graphic* widget);

// Whether an input field has the focus (a backend may show a keyboard for it).
bool IsTextInputActive();

}  // namespace engine
