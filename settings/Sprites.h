// The account menu's pictures, set with the menu's template.
#pragma once

#include <memory>

#include "engine/core/Reflection.h"
#include "engine/draw/Texture.h"

namespace Tovana::Settings {

struct Sprites final {
  // On the menu button while the panel is closed, and while it is open.
  std::shared_ptr<engine::Sprite> menuOpen;
  std::shared_ptr<engine::Sprite> menuClose;
  // The avatar while a child is signed in, and while nobody is.
  std::shared_ptr<engine::Sprite> avatarSigned;
  std::shared_ptr<engine::Sprite> avatarUnsigned;

  static void Reflect(engine::TypeBuilder<Sprites>& t) {
    t.Field("menuOpen", &Sprites::menuOpen)
        .Field("menuClose", &Sprites::menuClose)
        .Field("avatarSigned", &Sprites::avatarSigned)
        .Field("avatarUnsigned", &Sprites::avatarUnsigned);
  }
};

}  // namespace Tovana::Settings
