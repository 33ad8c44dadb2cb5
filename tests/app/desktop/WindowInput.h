// Input pushed into SDL's event queue for the desktop window, as a user would make it: clicks,
// touch taps, keys and mouse moves, at screen pixels (origin bottom-left) where positions apply.
#pragma once

#include <SDL.h>

#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Math.h"

namespace desktoptest {

// A left click (press and release) at screen pixels, in SDL's window coordinates (origin
// top-left).
inline void PushClick(const engine::desktop::DesktopWindow& w, engine::Vec2 px) {
  int x = static_cast<int>(px.x), y = static_cast<int>(static_cast<float>(w.heightPx()) - px.y);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = w.windowId();
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

// A finger that lands and lifts between two frames.
inline void PushTouchTap(const engine::desktop::DesktopWindow& w, engine::Vec2 px) {
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 0x7f00001234LL;
    e.tfinger.x = px.x / static_cast<float>(w.widthPx());
    e.tfinger.y = 1.0f - px.y / static_cast<float>(w.heightPx());
    e.tfinger.pressure = 1;
    e.tfinger.windowID = w.windowId();
    SDL_PushEvent(&e);
  }
}

inline void PushKey(const engine::desktop::DesktopWindow& w, SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = w.windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

// The mouse moved to SDL's window coordinates (origin top-left).
inline void PushMouseMove(const engine::desktop::DesktopWindow& w, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = w.windowId();
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

}  // namespace desktoptest
