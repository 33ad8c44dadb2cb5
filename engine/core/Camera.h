// The orthographic camera: what part of the world the screen shows.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class Camera final : public Component {
 public:
  // Half the visible height in world units.
  float orthographicSize = 5;
  Color backgroundColor{0.55f, 0.78f, 0.95f, 1};

  // Viewport width / height, from the screen.
  float aspect() const;
  // The enabled camera created first; null when there is none.
  static Camera* main();

  // Screen pixels (origin bottom-left) to world coordinates on the z = 0 plane, and back.
  Vec3 ScreenToWorldPoint(Vec2 pixels) const;
  Vec2 WorldToScreenPoint(Vec3 world) const;

  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace engine
