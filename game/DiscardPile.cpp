// The discard pile that keeps the found pictures.
#include "game/DiscardPile.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/tween/TransformTweens.h"
#include "game/Card.h"

// Integer division puts pictures 2p and 2p + 1 in pair p, and the odd one gets pairOffset. With
// the default fields, k = 5 is pair 2: (0, -0.32) plus (0.12, -0.05) gives (0.12, -0.37).
engine::Vec3 DiscardPile::Place(int k) const {
  const float pair = static_cast<float>(k / 2);
  const engine::Vec2 p = origin + step * pair + (k % 2 == 1 ? pairOffset : engine::Vec2{});
  return {p.x, p.y, 0};
}

void DiscardPile::Receive(const Card& card) {
  if (!card.CardDef() || !card.visualTransform) return;
  // Taken before the new picture is added, so the first one gets index 0; place, drawing order and
  // tilt all follow from this one number.
  const int k = static_cast<int>(pictures_.size());
  engine::SceneObject* o = engine::World::Current().CreateObject("Found", &transform());
  auto* r = o->AddComponent<engine::SpriteRenderer>();
  r->SetSprite(card.CardDef()->visualFront);
  r->SetSortingLayerName(sortingLayer);
  r->SetSortingOrder(sortingOrder + k);
  engine::Transform& t = o->transform();
  // From where the card landed, at its size there, to its place on the pile.
  t.SetPosition(card.visualTransform->position());
  // World sizes are divided by the pile's own scale to get local ones: a card landing at 0.9 on a
  // pile scaled by 2 starts at 0.45. A zero scale counts as 1, which avoids dividing by zero.
  const engine::Vec3 parentScale = transform().lossyScale();
  const float landed = card.visualTransform->lossyScale().x;
  t.SetLocalScale(engine::Vec3::One() * (landed / (parentScale.x != 0 ? parentScale.x : 1)));
  // The sine takes radians, so the tilt is repeatable rather than random: with tilt 6, the first
  // three pictures lean by about 0, 4.5 and -6 degrees.
  const float angle = tilt * std::sin(static_cast<float>(k) * 2.3f);
  t.SetLocalEulerAngles({0, 0, angle});
  engine::TweenMove(t, transform().TransformPoint(Place(k)), glide).SetEase(engine::Ease::OutCubic);
  engine::TweenLocalScale(t, pictureScale / (parentScale.x != 0 ? parentScale.x : 1), glide)
      .SetEase(engine::Ease::OutCubic);
  pictures_.emplace_back(&t);
}

std::vector<engine::Transform*> DiscardPile::pictures() const {
  std::vector<engine::Transform*> out;
  // Entries that no longer resolve are left out here but stay in pictures_, so Receive goes on
  // counting them.
  for (const auto& p : pictures_)
    if (p) out.push_back(p.get());
  return out;
}

void DiscardPile::Reflect(engine::TypeBuilder<DiscardPile>& t) {
  t.Field("origin", &DiscardPile::origin)
      .Field("step", &DiscardPile::step)
      .Field("pairOffset", &DiscardPile::pairOffset)
      .Field("pictureScale", &DiscardPile::pictureScale)
      .Field("tilt", &DiscardPile::tilt)
      .Field("glide", &DiscardPile::glide)
      .Field("sortingLayer", &DiscardPile::sortingLayer)
      .Field("sortingOrder", &DiscardPile::sortingOrder);
}
