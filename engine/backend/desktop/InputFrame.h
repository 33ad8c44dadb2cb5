// One frame of raw input as a backend collects it: pointer, buttons, touches, keys, typed text
// and window events. Plain data, so the web and headless backends can fill the same struct and
// the input module can read it without knowing where it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::desktop {

// The keys the game reads. Escape also stands for a phone's back button.
enum class Key : std::uint8_t {
  Escape,
  Space,
  Return,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Delete,
  Home,
  End,
};
inline constexpr int kKeyCount = static_cast<int>(Key::End) + 1;

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// Positions are in drawable pixels with the origin at the bottom-left corner, y up, the same
// space as the renderer's viewport (DrawCamera::ScreenToWorld takes them directly).
struct TouchPoint {
  std::int64_t id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;
  Vec2 delta;  // movement since the last frame
};

struct KeyEvent {
  Key key;
  bool down;    // false: released
  bool repeat;  // a repeat of a held key (only for down)
};

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };
inline constexpr int kMouseButtonCount = 3;

struct InputFrame {
  // The mouse pointer. A touch is never reported as a mouse press as well.
  Vec2 pointerPosition;
  bool pointerMoved = false;
  bool pointerInside = false;                        // the pointer is over the window
  std::array<bool, kMouseButtonCount> buttonDown{};  // pressed during this frame
  std::array<bool, kMouseButtonCount> buttonUp{};    // released during this frame
  std::array<bool, kMouseButtonCount> buttonHeld{};  // held at the end of this frame

  // Every touch alive this frame. A touch that began and ended within one frame is reported as
  // Began now and as Ended in the next frame, so that no tap is lost.
  std::vector<TouchPoint> touches;

  // Key presses and releases in the order they happened; repeats of held keys are marked.
  std::vector<KeyEvent> keys;
  std::array<bool, kKeyCount> keyHeld{};
  // Text typed this frame (UTF-8), while text input is on.
  std::string text;

  bool resized = false;  // the drawable size changed this frame
  // The window system lost what the window showed (uncovered, restored) and wants it drawn
  // again; a program that draws only on change must redraw then.
  bool exposed = false;
  int widthPx = 0, heightPx = 0;
  bool quitRequested = false;  // the window was closed
  bool focused = true;
  bool minimized = false;

  // Pressed this frame (not counting repeats) / released this frame / held now.
  bool KeyPressed(Key k) const {
    for (const KeyEvent& e : keys) {
      if (e.key == k && e.down && !e.repeat) return true;
    }
    return false;
  }
  bool KeyReleased(Key k) const {
    for (const KeyEvent& e : keys) {
      if (e.key == k && !e.down) return true;
    }
    return false;
  }
  bool KeyHeld(Key k) const { return keyHeld[static_cast<int>(k)]; }
  bool ButtonDown(MouseButton b) const { return buttonDown[static_cast<int>(b)]; }
  bool ButtonUp(MouseButton b) const { return buttonUp[static_cast<int>(b)]; }
  bool ButtonHeld(MouseButton b) const { return buttonHeld[static_cast<int>(b)]; }
};

}  // namespace engine::desktop
