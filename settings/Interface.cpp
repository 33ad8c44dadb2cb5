// Finding the account menu's widgets by their place under the menu's object.
#include "settings/Interface.h"

#include <string>

#include "engine/core/Log.h"

namespace Tovana::Settings {

namespace {

// The child at `index`, or none (logged) when the object has fewer children.
engine::SceneObject* Child(const engine::SceneObject* parent, int index, const char* what) {
  // A null parent takes the same logged path as an index past the last child.
  if (parent && index < parent->transform().childCount())
    return parent->transform().GetChild(index)->object();
  engine::Log::Error(std::string("Settings menu: ") + what + " is missing from the menu's object.");
  return nullptr;
}

// The widget of type T on the object, or none (logged).
template <class T>
T* Widget(const engine::SceneObject* o, const char* what) {
  T* w = o ? o->GetComponent<T>() : nullptr;
  // A null object stays silent here because the failed lookup before it has already logged the
  // gap; one missing part gives one line.
  if (!w && o) engine::Log::Error(std::string("Settings menu: ") + what + " has no widget.");
  return w;
}

}  // namespace

// The results go into static fields, so a second call replaces all of them, with none where the
// new object lacks a part.
void Interface::InitComponents(engine::SceneObject& settingsMenu) {
  InitMenu(settingsMenu);
  InitForms(settingsMenu);
  InitConsole(settingsMenu);
  InitBackground(settingsMenu);
}

void Interface::InitMenu(engine::SceneObject& settingsMenu) {
  engine::SceneObject* body = Child(&settingsMenu, 1, "the menu bar");
  // The local variable hides nothing: the qualified name is the shared static field, the plain one
  // this lookup's result.
  Menu::body = body;
  Menu::button =
      Widget<engine::Image>(body ? Child(body, 0, "the menu button") : nullptr, "the menu button");
  Menu::avatar = Widget<engine::Image>(body ? Child(body, 1, "the avatar") : nullptr, "the avatar");
  Menu::textFieldUser =
      Widget<engine::Text>(body ? Child(body, 2, "the user name") : nullptr, "the user name");
}

void Interface::InitForms(engine::SceneObject& settingsMenu) {
  engine::SceneObject* login = Child(&settingsMenu, 2, "the login form");
  FormLogin::body = login;
  // The positions are a contract with the menu's template. A child inserted before the nickname
  // field shifts the later ones, and index 3 then finds a different object; that is logged only if
  // it lacks an input field.
  FormLogin::inputFieldUser = Widget<engine::InputField>(
      login ? Child(login, 3, "the nickname field") : nullptr, "the nickname field");
  FormLogin::inputFieldPassword = Widget<engine::InputField>(
      login ? Child(login, 4, "the password field") : nullptr, "the password field");
  // The text lies one level deeper, in the button's first child, so two lookups are needed.
  engine::SceneObject* button = login ? Child(login, 5, "the login button") : nullptr;
  FormLogin::buttonTextField = Widget<engine::Text>(
      button ? Child(button, 0, "the login button's text") : nullptr, "the login button's text");

  engine::SceneObject* logout = Child(&settingsMenu, 3, "the logout form");
  FormLogout::body = logout;
  FormLogout::userTextField = Widget<engine::Text>(
      logout ? Child(logout, 2, "the signed-in nickname") : nullptr, "the signed-in nickname");
}

void Interface::InitConsole(engine::SceneObject& settingsMenu) {
  engine::SceneObject* body = Child(&settingsMenu, 4, "the console");
  Console::body = body;
  // The text widget is on the console object itself, so no child is looked up.
  Console::textField = Widget<engine::Text>(body, "the console");
  if (engine::Text* t = Console::textField.get()) t->SetText("");
}

void Interface::InitBackground(engine::SceneObject& settingsMenu) {
  engine::SceneObject* body = Child(&settingsMenu, 0, "the background");
  Background::body = body;
  // As with the console, the widget is on the object itself.
  Background::area = Widget<engine::Image>(body, "the background");
}

}  // namespace Tovana::Settings
