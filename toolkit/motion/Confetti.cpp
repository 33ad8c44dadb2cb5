// The falling confetti.
#include "toolkit/motion/Confetti.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

// Scatters sprite children over the area on the first frame, then moves them down every frame and
// wraps those that fall out at the bottom. OnFirstFrame seeds the generator before the first draw
// and stores random values per piece in live_; OnFrame turns these into position and rotation.
// Setup and later wraps draw from the same state_, so adding or reordering a draw changes the ones
// after it.
float Confetti::Uniform(float lo, float hi) {
  // xorshift32: small, and the same on every platform.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return lo + (hi - lo) * static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void Confetti::OnFirstFrame() {
  // Xorshift maps zero to zero, so a zero seed becomes 1; otherwise every draw would return lo.
  state_ = seed != 0 ? static_cast<std::uint32_t>(seed) : 1u;
  if (count > kMaxCount)
    engine::Log::Warning(engine::Format("Confetti '{0}': {1} pieces asked for, {2} made.",
                                        object()->name(), count, kMaxCount));
  // No sprites means no pieces, which also keeps the modulo below from dividing by zero.
  const int n = pieces.empty() ? 0 : std::clamp(count, 0, kMaxCount);
  engine::World& world = engine::World::Current();
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* o = world.CreateObject("Piece", &transform());
    auto* r = o->AddComponent<engine::SpriteRenderer>();
    r->SetSprite(pieces[static_cast<size_t>(i) % pieces.size()]);
    r->SetSortingLayerName(sortingLayer);
    r->SetSortingOrder(sortingOrder);
    // Braced initialisers are evaluated left to right, so these draws have a fixed order.
    Piece p{engine::Ref<engine::Transform>(&o->transform()),
            Uniform(-area.x / 2, area.x / 2),
            Uniform(0.6f, 1.4f),
            Uniform(0, 6.2832f),
            Uniform(0.8f, 2.0f),
            Uniform(-spin, spin)};
    o->transform().SetLocalScale(engine::Vec3::One() * pieceScale);
    o->transform().SetLocalPosition({p.baseX, Uniform(-area.y / 2, area.y / 2), 0});
    o->transform().SetLocalEulerAngles({0, 0, Uniform(0, 360)});
    live_.push_back(p);
  }
}

void Confetti::OnFrame() {
  const float dt = engine::Time::deltaTime();
  t_ += dt;
  for (Piece& p : live_) {
    engine::Transform* tr = p.transform.get();
    if (!tr) continue;
    engine::Vec3 pos = tr->localPosition();
    pos.y -= fallSpeed * p.speed * dt;
    if (pos.y < -area.y / 2) {
      // Adding the height keeps the overshoot: with a height of 9, a piece at -4.6 reappears at
      // 4.4.
      pos.y += area.y;
      p.baseX = Uniform(-area.x / 2, area.x / 2);
    }
    // Rebuilt from baseX instead of accumulated, so the swaying cannot drift sideways.
    pos.x = p.baseX + sway * std::sin(p.phase + t_ * p.swayRate);
    tr->SetLocalPosition(pos);
    engine::Vec3 euler = tr->localEulerAngles();
    euler.z += p.spinRate * dt;
    tr->SetLocalEulerAngles(euler);
  }
}

std::vector<engine::Vec3> Confetti::PiecePositions() const {
  std::vector<engine::Vec3> out;
  for (const Piece& p : live_)
    if (p.transform) out.push_back(p.transform->localPosition());
  return out;
}

void Confetti::Reflect(engine::TypeBuilder<Confetti>& t) {
  t.Field("pieces", &Confetti::pieces)
      .Field("count", &Confetti::count)
      .Field("area", &Confetti::area)
      .Field("fallSpeed", &Confetti::fallSpeed)
      .Field("sway", &Confetti::sway)
      .Field("spin", &Confetti::spin)
      .Field("pieceScale", &Confetti::pieceScale)
      .Field("sortingLayer", &Confetti::sortingLayer)
      .Field("sortingOrder", &Confetti::sortingOrder)
      .Field("seed", &Confetti::seed);
}
