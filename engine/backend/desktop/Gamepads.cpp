// Game controllers: opening them as SDL reports them, and their buttons and stick as keys.
#include "engine/backend/desktop/Gamepads.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// Turns SDL controller events into key events, keeping for each open controller which buttons and
// stick directions hold a key. Handle finds the pad by its instance id, updates the button flag
// or, through Stick, the direction flags, and lets Send compare the combined state with what was
// last sent, so that a key event goes out only on a change. Buttons other than the d-pad, A and B
// are consumed without giving a key.
bool ButtonKey(Uint8 button, Key& key) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      key = Key::Left;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      key = Key::Right;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      key = Key::Up;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      key = Key::Down;
      return true;
    case SDL_CONTROLLER_BUTTON_A:
      key = Key::Return;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      key = Key::Escape;
      return true;
    default:
      return false;
  }
}

// Indexed by Direction, so the order must stay left, right, up, down as in that enum.
constexpr Key kDirectionKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down};

}  // namespace

Gamepads::~Gamepads() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::Start(std::string* error) {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  started_ = true;
  return true;
}

Gamepads::Pad* Gamepads::Find(int id) {
  for (Pad& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

void Gamepads::Send(Pad& pad, Key key, InputFrame& input) {
  // A key is down while its button or the stick holds it.
  const int k = static_cast<int>(key);
  // If the d-pad and the stick both hold Left, letting go of one changes nothing here; the release
  // is sent once neither holds it.
  bool down = pad.button[k];
  for (int d = 0; d < kDirections; ++d)
    if (kDirectionKeys[d] == key && pad.stick[d]) down = true;
  if (pad.held[k] == down) return;
  pad.held[k] = down;
  input.keys.push_back({key, down});
}

void Gamepads::Stick(Pad& pad, Direction negative, Direction positive, float value,
                     InputFrame& input) {
  for (Direction d : {negative, positive}) {
    const float lean = d == negative ? -value : value;
    bool& on = pad.stick[d];
    // At a lean of 0.4 a direction that is on stays on (above 0.3), while one that is off stays
    // off (not above 0.5).
    const bool now = on ? lean > kStickRelease : lean > kStickPress;
    if (now == on) continue;
    on = now;
    Send(pad, kDirectionKeys[d], input);
  }
}

bool Gamepads::Handle(const SDL_Event& e, InputFrame& input) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // In an added event this number is a device index, while the other controller events carry
      // the instance id, so that id is read from the opened controller and stored.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (c == nullptr) {
        Log::Warning(Format("A game controller could not be opened: {0}", SDL_GetError()));
        return true;
      }
      const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      // SDL hands back the same controller with its open count raised, so the close below only
      // undoes this second open.
      if (Find(id)) {
        // Reported again (at start SDL may tell of one it has already shown): opened once.
        SDL_GameControllerClose(c);
        return true;
      }
      Pad pad;
      pad.controller = c;
      pad.id = id;
      pads_.push_back(pad);
      const char* name = SDL_GameControllerName(c);
      Log::Info(Format("Game controller connected: {0}", name ? name : "unnamed"));
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      for (auto it = pads_.begin(); it != pads_.end(); ++it) {
        if (it->id != e.cdevice.which) continue;
        *it = Pad{it->controller, it->id};
        for (int k = 0; k < static_cast<int>(Key::Count); ++k)
          Send(*it, static_cast<Key>(k), input);
        SDL_GameControllerClose(it->controller);
        pads_.erase(it);
        break;
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(e.cbutton.which);
      Key key;
      if (pad && ButtonKey(e.cbutton.button, key)) {
        pad->button[static_cast<int>(key)] = e.type == SDL_CONTROLLERBUTTONDOWN;
        Send(*pad, key, input);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(e.caxis.which);
      if (!pad) return true;
      // Full right or down is 32767 / 32767 = 1; full left or up, -32768, comes to slightly beyond
      // -1, which the thresholds allow.
      const float value = static_cast<float>(e.caxis.value) / 32767.0f;
      // SDL's stick axes grow to the right and downwards.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        Stick(*pad, kLeft, kRight, value, input);
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        Stick(*pad, kUp, kDown, value, input);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine::desktop
