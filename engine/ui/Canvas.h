// The frame of the user interface: the canvas that places widgets in the world and gives them a
// sorting layer, the rectangle every widget has, and canvas groups (alpha, input blocking).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Rect.h"

namespace engine {

class SceneObject;

// Widgets are scene objects in world space below a Canvas. The canvas object's transform (its
// scale above all) maps canvas units to world units: with a scale of 0.01, a widget 100 units
// wide is one world unit wide. Every widget below the canvas draws with the canvas's sorting
// layer and order, in hierarchy order (later siblings on top). The nearest enabled canvas up the
// hierarchy counts; a widget with no canvas above it, or under a disabled one, is neither drawn
// nor hit by the pointer.
class Canvas final : public Component {
 public:
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void SetSortingLayerName(std::string name);
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);
  // The sorting layer's place (see SortingLayers).
  int sortingLayerIndex() const;

  // The canvas that widgets on `object` belong to, or null.
  static const Canvas* Of(const SceneObject* object);

  static void Reflect(TypeBuilder<Canvas>& t);

 private:
  std::string sortingLayerName_;
  int sortingOrder_ = 0;
};

// The rectangle of a widget in its object's local space: `size` (width, height) placed so that
// the pivot (0..1 of the size, (0.5, 0.5) the centre) sits at the object's origin. Widgets that
// need one and find none on their object add one when they are created (100 x 100, or an image's
// sprite size); content files may give it explicitly.
class UIRect final : public Component {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);
  Vec2 pivot() const { return pivot_; }
  void SetPivot(Vec2 pivot);
  // The rectangle in local units.
  Rect rect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

  static void Reflect(TypeBuilder<UIRect>& t);

 private:
  Vec2 size_{100, 100};
  Vec2 pivot_{0.5f, 0.5f};
};

// Gives every widget below it (on its own object and all descendants) one more alpha factor;
// nested groups multiply, unless a group ignores the groups above it. `interactable` false
// makes buttons and input fields below it ignore the pointer (they still catch it, so nothing
// behind them gets it); `blocksRaycasts` false lets the pointer pass through every widget below
// it to whatever lies behind. Alpha does not change hit testing: a group faded to 0 still catches
// the pointer unless it also stops blocking (or is deactivated). A disabled group has no effect.
class CanvasGroup final : public Component {
 public:
  float alpha() const { return alpha_; }
  // Clamped to 0..1.
  void SetAlpha(float alpha);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool blocks);
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool ignore);

  // The product of the alphas of the groups that apply to widgets on `object`.
  static float AlphaFor(const SceneObject* object);
  // Whether widgets on `object` can be hit (no group above them stops blocking).
  static bool BlocksRaycastsFor(const SceneObject* object);
  // Whether buttons and fields on `object` may react (no group above them says otherwise).
  static bool InteractableFor(const SceneObject* object);

  // Its tweens stop with it.
  void OnDestroyed() override;

  static void Reflect(TypeBuilder<CanvasGroup>& t);

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

namespace ui {
// Solves world point = origin + u * xAxis + v * yAxis for the object's local (u, v), using the
// x and y of its local-to-world matrix: exact for rotations about z and any scale, and the
// outline seen on screen for tilted objects (a card half turned about y is narrower). False when
// the object is flat to the view (a card turned edge-on, a zero scale).
bool WorldToLocal2D(const Mat4& localToWorld, Vec2 world, Vec2& local);
}  // namespace ui

}  // namespace engine
