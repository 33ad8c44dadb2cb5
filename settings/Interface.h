// The account menu's widgets, found once by their place under the menu's object and kept for
// the run (the object survives scene loads):
//   child 0 background (image)        child 1 menu bar: 0 button, 1 avatar (images), 2 user name
//   child 2 login form: 3 nickname, 4 password (input fields), 5 login button (text in its child 0)
//   child 3 logout form: 2 signed-in nickname (text)      child 4 console (text)
#pragma once

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"

namespace Tovana::Settings {

class Interface final {
 public:
  struct Menu {
    static inline engine::Ref<engine::SceneObject> body;
    static inline engine::Ref<engine::Image> button;
    static inline engine::Ref<engine::Image> avatar;
    static inline engine::Ref<engine::Text> textFieldUser;
  };
  struct FormLogin {
    static inline engine::Ref<engine::SceneObject> body;
    static inline engine::Ref<engine::InputField> inputFieldUser;
    static inline engine::Ref<engine::InputField> inputFieldPassword;
    static inline engine::Ref<engine::Text> buttonTextField;
  };
  struct FormLogout {
    static inline engine::Ref<engine::SceneObject> body;
    static inline engine::Ref<engine::Text> userTextField;
  };
  struct Console {
    static inline engine::Ref<engine::SceneObject> body;
    static inline engine::Ref<engine::Text> textField;
  };
  struct Background {
    static inline engine::Ref<engine::SceneObject> body;
    static inline engine::Ref<engine::Image> area;
  };

  // InitMenu, InitForms, InitConsole, InitBackground, in this order. A part or widget the object
  // lacks is logged and stays none; every redraw skips what is none.
  static void InitComponents(engine::SceneObject& settingsMenu);
  static void InitMenu(engine::SceneObject& settingsMenu);
  static void InitForms(engine::SceneObject& settingsMenu);
  // Also empties the console text.
  static void InitConsole(engine::SceneObject& settingsMenu);
  static void InitBackground(engine::SceneObject& settingsMenu);
};

}  // namespace Tovana::Settings
