// Box colliders: point tests through the object's transform and the sorting they are hit by.
#include "engine/ui/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Render.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  Vec2 local;
  if (!ui::WorldToLocal2D(transform().localToWorld(), world, local)) return false;
  Rect r = localRect();
  // Inclusive on every edge: a tap exactly on the border of a card still counts.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

void BoxCollider2D::Sorting(int& layer, int& order) const {
  layer = 0;
  order = 0;
  const SpriteRenderer* sr = object()->GetComponent<SpriteRenderer>();
  if (!sr) sr = object()->GetComponentInChildren<SpriteRenderer>(true);
  if (!sr) return;
  layer = SortingLayers::IndexOf(sr->sortingLayerName());
  order = sr->sortingOrder();
}

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
  t.Field("size", &BoxCollider2D::size_).Field("offset", &BoxCollider2D::offset_);
}

}  // namespace engine
