// Per-frame input state.
#include "engine/input/Input.h"

namespace engine {

// One static state, created on first use, serves all the queries. BeginFrame turns the backend's
// events into it once per frame: held flags carry over from frame to frame, while down and up
// flags, text, touches and button events last for one frame.
Input::State& Input::state() {
  static State s;
  return s;
}

namespace {
int K(Key k) { return static_cast<int>(k); }
bool ValidButton(int b) { return b >= 0 && b < 3; }
}  // namespace

bool Input::GetKeyDown(Key k) { return state().down[K(k)]; }
bool Input::GetKeyUp(Key k) { return state().up[K(k)]; }
bool Input::GetKey(Key k) { return state().held[K(k)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && state().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && state().buttonUp[b]; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && state().buttonHeld[b]; }

void Input::BeginFrame(const InputFrame& f) {
  State& s = state();
  for (auto& v : s.down) v = false;
  for (auto& v : s.up) v = false;
  for (auto& v : s.buttonDown) v = false;
  for (auto& v : s.buttonUp) v = false;
  for (const auto& e : f.keys) {
    int k = K(e.key);
    if (k < 0 || k >= K(Key::Count)) continue;
    if (e.down) {
      // Auto-repeat from the system is not a new press.
      if (!s.held[k]) s.down[k] = true;
      s.held[k] = true;
    } else {
      // A release counts only after a recorded press. A press and release within one frame leave
      // both down and up set, with held false.
      if (s.held[k]) s.up[k] = true;
      s.held[k] = false;
    }
  }
  for (const auto& b : f.buttons) {
    if (!ValidButton(b.button)) continue;
    if (b.down) {
      s.buttonDown[b.button] = true;
      s.buttonHeld[b.button] = true;
    } else {
      s.buttonUp[b.button] = true;
      s.buttonHeld[b.button] = false;
    }
    s.pointer = b.position;
  }
  // Applied after the button events, so a reported move overrides the position of the last click.
  if (f.pointerMoved) s.pointer = f.pointerPosition;
  s.buttons = f.buttons;
  s.touches = f.touches;
  s.text = f.text;
}

// Held keys and buttons are dropped without an up report.
void Input::Reset() { state() = State{}; }

}  // namespace engine
