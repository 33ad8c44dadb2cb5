// Input of one frame: keys, mouse buttons, touches and typed text, as the backend delivered
// them at the start of the frame. Positions are screen pixels with the origin at the bottom left.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key {
  Escape,
  Space,
  Return,
  Backspace,
  Delete,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  F11,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  TouchPhase phase = TouchPhase::Began;
};

// What the backend hands over for one frame.
struct InputFrame {
  struct KeyEvent {
    Key key;
    bool down;
  };
  struct ButtonEvent {
    int button;  // 0 primary, 1 secondary, 2 middle
    bool down;
    Vec2 position;
  };
  std::vector<KeyEvent> keys;
  std::vector<ButtonEvent> buttons;
  bool pointerMoved = false;
  Vec2 pointerPosition;
  std::vector<Touch> touches;  // every touch present this frame, with its phase
  std::string text;            // UTF-8 typed this frame
};

class Input final {
 public:
  // Down / up: the key went down / was released in this frame (one report per press; holding
  // a key does not repeat). GetKey: held now.
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  static bool GetKey(Key k);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetMouseButton(int button);
  static Vec2 mousePosition() { return state().pointer; }
  static int touchCount() { return static_cast<int>(state().touches.size()); }
  static Touch GetTouch(int i) { return state().touches[static_cast<size_t>(i)]; }
  static const std::string& inputString() { return state().text; }
  // The button events of this frame in the order they happened (press and release of one tap
  // can come in one frame).
  static const std::vector<InputFrame::ButtonEvent>& buttonEvents() { return state().buttons; }

  // Backend side: replaces this frame's input.
  static void BeginFrame(const InputFrame& frame);
  static void Reset();

 private:
  struct State {
    bool held[static_cast<int>(Key::Count)] = {};
    bool down[static_cast<int>(Key::Count)] = {};
    bool up[static_cast<int>(Key::Count)] = {};
    bool buttonHeld[3] = {}, buttonDown[3] = {}, buttonUp[3] = {};
    Vec2 pointer;
    std::vector<Touch> touches;
    std::vector<InputFrame::ButtonEvent> buttons;
    std::string text;
  };
  static State& state();
};

}  // namespace engine
