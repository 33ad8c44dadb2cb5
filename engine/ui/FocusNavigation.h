// Playing without a pointer: a focus that the arrow keys move between the things on screen a tap
// could reach, chosen with Return or Space by the same press and release a tap makes there, and
// the glowing ring that shows where it is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/draw/Rect.h"
#include "engine/input/Input.h"

namespace engine {

class BoxCollider2D;
class Camera;
class DrawList;
class PointerDispatcher;
class SceneObject;
class Texture;
class World;

// One thing the focus can be on, measured as the screen shows it now.
struct FocusTarget {
  // The object that takes the press: the one with the button, input field or event trigger, or
  // the collider's object.
  Ref<SceneObject> object;
  Ref<BoxCollider2D> collider;             // set for a collider (its object is `object`)
  Rect screenRect;                         // its bounds on screen, in pixels (origin bottom left)
  Vec2 point;                              // a point where a tap reaches it, in pixels
  int sortingLayer = 0, sortingOrder = 0;  // what it draws with
  bool valid() const;
  bool SameAs(const FocusTarget& other) const;
};

// What a tap could choose now, in hierarchy order and then the colliders':
// - objects with a live Button or InputField that is interactable, or with an EventTrigger that
//   has a press, release or click entry, measured by their UIRect;
// - BoxCollider2Ds whose object has a live TapHandler and a sprite drawn over the collider's
//   centre (the sprite renderer on its object, else the first below it): a collider whose
//   picture has gone elsewhere is not something a child sees there;
// and each only when a tap at its centre or at one of four inner points lies on screen and
// reaches it (nothing covers it there, no canvas group stops it). Empty without a camera.
std::vector<FocusTarget> FindFocusTargets(const World& world);

// Where an arrow in direction `dir` (a unit vector on screen, y up) takes the focus from `from`:
// the nearest target ahead that is in line with it (its centre within half of `from`'s extent
// across the direction: the same row or column of a grid, however many cards have gone from
// it), else the one ahead nearest with the distance across counted twice; null when nothing is
// ahead (less than a pixel ahead is beside).
const FocusTarget* FocusNeighbour(const std::vector<FocusTarget>& targets, const FocusTarget& from,
                                  Vec2 dir);

// Moves the focus over the targets and chooses, once per frame after the pointer dispatch.
// - Hidden at first. The first press of an arrow key, Return or Space shows the ring, on the
//   target the focus had before when it is still there, else on the one nearest the screen's
//   centre (a menu's main action); that press does nothing more.
// - While shown, an arrow moves the focus to FocusNeighbour in that direction, so a grid is
//   walked along its rows and columns over the gaps of removed cards; with none that way the
//   focus stays.
// - Return or Space presses the pointer at the target's point; the release of that key releases
//   it there. A button clicks and a collider is tapped as with a finger, through the pointer
//   dispatch. Keys that repeat are one press (the input says so).
// - A target that goes (hidden, destroyed, covered, no longer interactable) hands the focus to
//   the target nearest to where it was; in a newly loaded scene the focus starts over nearest
//   the screen's centre.
// - A touch, a mouse press or a mouse move hides the ring, so that touch play looks as without
//   it; the focus is kept for the next key.
// - While an input field is being edited, Return and Space are its own; an arrow ends the
//   editing and moves.
// Every change of what the ring shows marks the world's changes, so the frame is drawn.
class FocusNavigator final {
 public:
  FocusNavigator();
  ~FocusNavigator();
  FocusNavigator(const FocusNavigator&) = delete;
  FocusNavigator& operator=(const FocusNavigator&) = delete;

  void Update(World& world, PointerDispatcher& pointer);
  // Adds the ring around the focused target, when shown, to the frame's list: above the
  // target's own drawing at its sorting layer and order, so that what covers the target (a
  // screen fade) covers the ring too.
  void Draw(const World& world, DrawList& list);

  bool shown() const { return shown_; }
  // The target the focus is on as last measured (its object null when there is none).
  const FocusTarget& focused() const { return focused_; }

 private:
  void Handle(World& world, PointerDispatcher& pointer);
  void SetShown(World& world, bool shown);
  void Focus(World& world, const FocusTarget& target);
  bool PointerUsed();

  bool shown_ = false;
  FocusTarget focused_;
  std::string scene_;  // the scene the focus was found in
  bool sceneKnown_ = false;
  Key pressKey_ = Key::Count;  // the key holding a press, Key::Count for none
  Vec2 pressPoint_;
  bool mouseKnown_ = false;
  bool editingBefore_ = false;  // an input field was being edited after the last update
  Vec2 lastMouse_;
  // Ring pictures by the screen unit and the corner radius they were drawn for, and which
  // pictures (by texture) are round.
  std::map<int, std::shared_ptr<Texture>> rings_;
  std::map<std::uint64_t, bool> round_;
};

}  // namespace engine
