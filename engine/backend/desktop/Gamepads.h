// Game controllers through SDL's game-controller API, turned into keys the engine's input already
// has: the d-pad and the left stick are the arrow keys, A is Return and B is Escape. Everything
// that listens to keys (the keyboard's focus, the back button, input fields) then works with a
// controller unchanged, on every backend that maps its pads the same way.
#pragma once

#include <string>
#include <vector>

#include "engine/input/Input.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine::desktop {

class Gamepads final {
 public:
  // How far the stick must lean (of its full travel) to press an arrow, and how far back it
  // must come to release it; the gap keeps a stick held near the threshold from chattering.
  static constexpr float kStickPress = 0.5f;
  static constexpr float kStickRelease = 0.3f;

  Gamepads() = default;
  // Closes the controllers and stops SDL's game-controller system if Start started it.
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's game-controller system; false with SDL's reason in *error. Controllers that are
  // plugged in already, and those plugged in later, open as SDL reports them added.
  bool Start(std::string* error = nullptr);

  // Turns one SDL event into key events at the end of `input`; true when the event was a
  // controller's (added, removed, a button, an axis). A removed controller releases the keys
  // it held, so none stays down.
  bool Handle(const SDL_Event& event, InputFrame& input);

  int count() const { return static_cast<int>(pads_.size()); }

 private:
  enum Direction { kLeft, kRight, kUp, kDown, kDirections };
  struct Pad {
    _SDL_GameController* controller = nullptr;
    int id = -1;                                     // SDL's instance id
    bool stick[kDirections] = {};                    // leaning that way
    bool button[static_cast<int>(Key::Count)] = {};  // a button of that key is down
    bool held[static_cast<int>(Key::Count)] = {};    // the key as last sent
  };
  Pad* Find(int id);
  static void Send(Pad& pad, Key key, InputFrame& input);
  void Stick(Pad& pad, Direction negative, Direction positive, float value, InputFrame& input);

  bool started_ = false;
  std::vector<Pad> pads_;
};

}  // namespace engine::desktop
