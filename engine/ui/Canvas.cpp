// Canvas, widget rectangles and canvas groups.
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"

namespace engine {

namespace {
// Answers questions about a widget by walking from its object up through the parents, with nothing
// cached, so a changed group or canvas counts at the next query. The three CanvasGroup queries
// share ForEachGroup and differ in how they fold the groups it visits, while Canvas::Of does its
// own walk with another rule for disabled components. Setters that call MarkChanged skip it when
// the value stays the same.
bool Usable(const Component* c) { return c->enabled() && !c->destroyPending(); }

// Calls fn(group) for each group that applies to widgets on `object`, nearest first, until fn
// returns false or a group that ignores its parents has been seen.
template <class Fn>
void ForEachGroup(const SceneObject* object, Fn fn) {
  // A null object gives no iterations, so callers keep their starting values: alpha 1, blocking
  // and interactable.
  for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
    bool stop = false;
    for (const auto& c : t->object()->components()) {
      auto* g = dynamic_cast<const CanvasGroup*>(c.get());
      if (!g || !Usable(g)) continue;
      if (!fn(*g)) return;
      // Only noted here and acted on after the loop, so other groups on the same object still
      // count whatever their component order.
      stop = stop || g->ignoreParentGroups();
    }
    if (stop) return;
  }
}
}  // namespace

// ---- Canvas ----

void Canvas::SetSortingLayerName(std::string name) {
  if (name == sortingLayerName_) return;
  sortingLayerName_ = std::move(name);
  MarkChanged();
}

void Canvas::SetSortingOrder(int order) {
  if (order == sortingOrder_) return;
  sortingOrder_ = order;
  MarkChanged();
}

int Canvas::sortingLayerIndex() const { return SortingLayers::IndexOf(sortingLayerName_); }

const Canvas* Canvas::Of(const SceneObject* object) {
  for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->object()->components()) {
      // The first canvas not being destroyed decides, even when disabled: its widgets get null
      // rather than falling through to an enabled canvas further up.
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && !canvas->destroyPending())
        return canvas->enabled() ? canvas : nullptr;
    }
  }
  return nullptr;
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("sortingLayer", &Canvas::sortingLayerName_).Field("sortingOrder", &Canvas::sortingOrder_);
}

// ---- UIRect ----

void UIRect::SetSize(Vec2 size) {
  if (size == size_) return;
  size_ = size;
  MarkChanged();
}

void UIRect::SetPivot(Vec2 pivot) {
  if (pivot == pivot_) return;
  pivot_ = pivot;
  MarkChanged();
}

void UIRect::Reflect(TypeBuilder<UIRect>& t) {
  t.Field("size", &UIRect::size_).Field("pivot", &UIRect::pivot_);
}

// ---- CanvasGroup ----

void CanvasGroup::SetAlpha(float alpha) {
  // NaN becomes 0: an invisible group is the safe reading of a broken value.
  float a = alpha > 0 ? (alpha < 1 ? alpha : 1) : 0;
  // Compared after clamping, so setting 1.5 on a group already at 1 marks nothing.
  if (a == alpha_) return;
  alpha_ = a;
  MarkChanged();
}

void CanvasGroup::SetInteractable(bool interactable) {
  if (interactable == interactable_) return;
  interactable_ = interactable;
  // Buttons below show their disabled tint at once.
  if (object())
    for (Button* b : object()->GetComponentsInChildren<Button>(true)) b->RefreshTint();
}

void CanvasGroup::SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }

void CanvasGroup::SetIgnoreParentGroups(bool ignore) {
  if (ignore == ignoreParentGroups_) return;
  ignoreParentGroups_ = ignore;
  MarkChanged();
}

float CanvasGroup::AlphaFor(const SceneObject* object) {
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    // A group at 0.5 below one at 0.8 gives 0.4, or 0.5 if the lower group ignores its parents.
    a *= g.alpha();
    return true;
  });
  return a;
}

bool CanvasGroup::BlocksRaycastsFor(const SceneObject* object) {
  bool blocks = true;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    // Returning the flag itself ends the walk at the first group that says no, so the result is
    // true only if the visited groups all agree. InteractableFor works the same way.
    blocks = g.blocksRaycasts();
    return blocks;
  });
  return blocks;
}

bool CanvasGroup::InteractableFor(const SceneObject* object) {
  bool interactable = true;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    interactable = g.interactable();
    return interactable;
  });
  return interactable;
}

void CanvasGroup::OnDestroyed() { KillTweens(this); }

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha_)
      .Field("interactable", &CanvasGroup::interactable_)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts_)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups_);
}

namespace ui {
bool WorldToLocal2D(const Mat4& m, Vec2 world, Vec2& local) {
  // The origin is transformed as a point and so carries the translation; the axes are transformed
  // as vectors and do not.
  Vec3 o = m.TransformPoint({0, 0, 0});
  Vec3 ax = m.TransformVector({1, 0, 0});
  Vec3 ay = m.TransformVector({0, 1, 0});
  float det = ax.x * ay.y - ay.x * ax.y;
  // Relative to the axes' own size, so that tiny canvas scales (0.01) still solve.
  float scale = std::fabs(ax.x * ax.x + ax.y * ax.y) + std::fabs(ay.x * ay.x + ay.y * ay.y);
  // Written as a negated comparison so that a NaN determinant fails too. At a scale of 0.01 det is
  // 1e-4 against a limit of 2e-10, while a zero scale compares 0 with 0 and fails. On failure
  // `local` is left untouched.
  if (!(std::fabs(det) > 1e-6f * scale) || !std::isfinite(det)) return false;
  float dx = world.x - o.x, dy = world.y - o.y;
  // Cramer's rule for the two axes. With scale 0.01 and origin (1, 0), world (1.5, 0.2) gives dx
  // 0.5 and dy 0.2, hence local (50, 20).
  local = {(dx * ay.y - ay.x * dy) / det, (ax.x * dy - dx * ax.y) / det};
  return true;
}
}  // namespace ui

}  // namespace engine
