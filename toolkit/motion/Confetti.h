// Confetti that keeps falling over a scene: `count` pieces, each a sprite picked from `pieces`,
// drift down through the rectangle `area` (world units, centred on the object), swaying and
// spinning, and come in again at the top when they leave it at the bottom. The pieces are
// children of the object, made on its first frame; they move in game time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Texture.h"

class Confetti final : public engine::Component {
 public:
  // More pieces than this are not made (a content value, and every piece moves each frame).
  static constexpr int kMaxCount = 400;

  std::vector<std::shared_ptr<engine::Sprite>> pieces;
  int count = 40;
  engine::Vec2 area{16, 9};
  float fallSpeed = 0.8f;  // world units per second, on average
  float sway = 0.25f;      // world units to either side
  float spin = 120;        // degrees per second at most
  float pieceScale = 1;
  std::string sortingLayer;
  int sortingOrder = 0;
  // The pieces have a generator of their own, so that decoration never changes the game's
  // random sequence.
  int seed = 1;

  void OnFirstFrame() override;
  void OnFrame() override;

  // Where each piece is now, in the object's local space (tests).
  std::vector<engine::Vec3> PiecePositions() const;

  static void Reflect(engine::TypeBuilder<Confetti>& t);

 private:
  struct Piece {
    engine::Ref<engine::Transform> transform;
    float baseX, speed, phase, swayRate, spinRate;
  };
  float Uniform(float lo, float hi);

  std::vector<Piece> live_;
  std::uint32_t state_ = 1;
  float t_ = 0;
};
