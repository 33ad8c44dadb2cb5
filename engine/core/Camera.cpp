// The orthographic camera.
#include "engine/core/Camera.h"

#include "engine/core/Screen.h"
#include "engine/core/World.h"

namespace engine {

// Converts between screen pixels and world units using the orthographic half-height, the screen's
// proportions and the camera's position. The camera's rotation and scale play no part in it.
float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Camera* Camera::main() {
  return World::HasCurrent() ? World::Current().FindFirst<Camera>() : nullptr;
}

Vec3 Camera::ScreenToWorldPoint(Vec2 px) const {
  float h = orthographicSize * 2, w = h * aspect();
  Vec3 c = transform().position();
  // With size 5 on an 800 by 400 screen, h is 10 and w is 20, so pixel x 600 lies (0.75 - 0.5) *
  // 20 = 5 units right of the camera.
  return {c.x + (px.x / static_cast<float>(Screen::width()) - 0.5f) * w,
          c.y + (px.y / static_cast<float>(Screen::height()) - 0.5f) * h, 0};
}

Vec2 Camera::WorldToScreenPoint(Vec3 p) const {
  float h = orthographicSize * 2, w = h * aspect();
  Vec3 c = transform().position();
  return {((p.x - c.x) / w + 0.5f) * static_cast<float>(Screen::width()),
          ((p.y - c.y) / h + 0.5f) * static_cast<float>(Screen::height())};
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
