// The frame's draw list and the camera's mapping between screen pixels and world space.
#include "engine/draw/DrawList.h"

#include <algorithm>
#include <numeric>

namespace engine {

// Gathers a frame's quads and texts in two separate vectors, plus one item for each entry that
// holds its kind, its sort keys and its index into the matching vector. Sprites and solid
// rectangles both go through AddQuad, so they share one storage path. SortedOrder leaves the items
// where they are and returns a permutation covering those present at the call. The camera methods
// build on each other: the aspect gives the visible size, whose half gives the projection.
float DrawCamera::AspectFor(int widthPx, int heightPx) const {
  if (aspect > 0) return aspect;
  // Both sizes must be positive, which also rules out a division by zero; otherwise the view
  // counts as square.
  if (widthPx > 0 && heightPx > 0)
    return static_cast<float>(widthPx) / static_cast<float>(heightPx);
  return 1.0f;
}

Vec2 DrawCamera::VisibleSize(int widthPx, int heightPx) const {
  float h = 2.0f * orthographicSize;
  return {h * AspectFor(widthPx, heightPx), h};
}

Mat4 DrawCamera::ViewProjection(int widthPx, int heightPx) const {
  // With orthographicSize 5 and 1920 x 1080 pixels the visible size is about 17.78 x 10, so the
  // view reaches 8.89 and 5 units from the position.
  Vec2 half = VisibleSize(widthPx, heightPx) * 0.5f;
  return Mat4::Ortho(position.x - half.x, position.x + half.x, position.y - half.y,
                     position.y + half.y, -1.0f, 1.0f);
}

void DrawList::Clear() {
  items_.clear();
  quads_.clear();
  texts_.clear();
}

void DrawList::AddSprite(const Sprite& sprite, const Mat4& world, Color tint, bool mirrorX,
                         int sortingLayer, int order) {
  if (!sprite.texture) return;
  QuadDraw q;
  q.texture = sprite.texture;
  q.source = sprite.rect;
  q.local = sprite.LocalBounds();
  q.matrix = world;
  q.color = tint;
  q.mirrorX = mirrorX;
  AddQuad(std::move(q), sortingLayer, order);
}

void DrawList::AddQuad(QuadDraw quad, int sortingLayer, int order) {
  // The index is the size of quads_ before the push below, so the item has to be added first.
  items_.push_back(
      {DrawKind::Quad, sortingLayer, order, static_cast<std::uint32_t>(quads_.size())});
  quads_.push_back(std::move(quad));
}

void DrawList::AddSolid(const Rect& local, const Mat4& world, Color color, int sortingLayer,
                        int order) {
  QuadDraw q;
  q.local = local;
  q.matrix = world;
  q.color = color;
  AddQuad(std::move(q), sortingLayer, order);
}

void DrawList::AddText(TextDraw text, int sortingLayer, int order) {
  items_.push_back(
      {DrawKind::Text, sortingLayer, order, static_cast<std::uint32_t>(texts_.size())});
  texts_.push_back(std::move(text));
}

std::vector<std::uint32_t> DrawList::SortedOrder() const {
  std::vector<std::uint32_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0u);
  // The sort must be stable: items equal in both keys keep the order they were added in.
  std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    const DrawItem& x = items_[a];
    const DrawItem& y = items_[b];
    if (x.sortingLayer != y.sortingLayer) return x.sortingLayer < y.sortingLayer;
    return x.order < y.order;
  });
  return order;
}

}  // namespace engine
