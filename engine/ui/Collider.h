// Taps on world objects: a box-shaped 2D collider, and TapHandler, the interface of components
// that want to hear when their collider is tapped.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Rect.h"

namespace engine {

// A component on the collider's object that implements this gets OnTap when a press and a
// release of the primary mouse button (or a touch) both land on that same collider; a release
// anywhere else cancels the tap. Only the topmost collider under the pointer counts, and a
// widget above it takes the press instead.
class TapHandler {
 public:
  virtual ~TapHandler() = default;
  virtual void OnTap() = 0;
};

// A rectangle of `size` centred at `offset`, in the object's local units (its transform places,
// turns and scales it). Which of several overlapping colliders is on top: the one whose object
// draws higher (the sprite renderer on the collider's object, else the first one below it, by
// sorting layer and order), and between equals the one created last.
class BoxCollider2D final : public Component {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o) { offset_ = o; }
  Rect localRect() const {
    return {offset_.x - size_.x * 0.5f, offset_.y - size_.y * 0.5f, size_.x, size_.y};
  }

  // Whether the world point (z ignored) lies inside, through the object's world transform.
  bool OverlapPoint(Vec2 world) const;
  // The sorting layer and order it is hit-tested by (0, 0 without any sprite renderer).
  void Sorting(int& layer, int& order) const;

  static void Reflect(TypeBuilder<BoxCollider2D>& t);

 private:
  Vec2 size_{1, 1};
  Vec2 offset_{0, 0};
};

}  // namespace engine
