// The account menu's palette; every colour may be changed with the menu's template.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace Tovana::Settings {

struct Colors final {
  // Menu button, avatar and user name while the panel is closed, and while it is open.
  engine::Color menuForegroundClosed{1, 1, 1, 1};
  engine::Color menuForegroundOpened{0, 0, 0, 1};
  // Placeholder of a login field, normally and after it was found empty.
  engine::Color formInputPlaceholderDefault{0.6509434f, 0.6509434f, 0.6509434f, 1};
  engine::Color formInputPlaceholderWarning{1, 0, 0.3953943f, 1};
  // Login button text while the buttons act, and while they do not (also the menu button).
  engine::Color buttonEnabled{1, 1, 1, 1};
  engine::Color buttonDisabled{0.5f, 0.5f, 0.5f, 1};
  // The open panel's background: 117, 181, 167 of 255.
  engine::Color menuBackground{0.4588236f, 0.7098039f, 0.654902f, 1};

  static void Reflect(engine::TypeBuilder<Colors>& t) {
    t.Field("menuForegroundClosed", &Colors::menuForegroundClosed)
        .Field("menuForegroundOpened", &Colors::menuForegroundOpened)
        .Field("formInputPlaceholderDefault", &Colors::formInputPlaceholderDefault)
        .Field("formInputPlaceholderWarning", &Colors::formInputPlaceholderWarning)
        .Field("buttonEnabled", &Colors::buttonEnabled)
        .Field("buttonDisabled", &Colors::buttonDisabled)
        .Field("menuBackground", &Colors::menuBackground);
  }
};

}  // namespace Tovana::Settings
