// SDL2 window, GL context with its fallback, SDL events turned into the engine's input,
// screenshots and the remembered window size (kept in the preference store).
#define SDL_MAIN_HANDLED
#include "engine/backend/desktop/DesktopWindow.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// Opens an SDL window with a GL context and a renderer, and turns SDL's event queue into the
// engine's per-frame input. Create starts video, picks the size, and tries OpenGL ES 2.0 before
// desktop GL 2.1; when a required step fails it returns null and the destructor undoes what was
// already started. After that a frame runs Poll, Draw, then Present, with WaitEvents between
// frames. Poll marks a lost picture in presentWhole_, which stays set until the next Present. The
// windowed size is tracked while events are read and saved when the window closes.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// False means the engine has no such key, and PollEvents then drops the event with `out` unset.
// Letters and digits end here too: they reach the game as typed text from SDL_TEXTINPUT.
bool MapKey(SDL_Keycode code, Key& out) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      out = Key::Escape;
      return true;
    case SDLK_SPACE:
      out = Key::Space;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      out = Key::Return;
      return true;
    case SDLK_BACKSPACE:
      out = Key::Backspace;
      return true;
    case SDLK_TAB:
      out = Key::Tab;
      return true;
    case SDLK_LEFT:
      out = Key::Left;
      return true;
    case SDLK_RIGHT:
      out = Key::Right;
      return true;
    case SDLK_UP:
      out = Key::Up;
      return true;
    case SDLK_DOWN:
      out = Key::Down;
      return true;
    case SDLK_DELETE:
      out = Key::Delete;
      return true;
    case SDLK_HOME:
      out = Key::Home;
      return true;
    case SDLK_END:
      out = Key::End;
      return true;
    default:
      return false;
  }
}

// SDL numbers the buttons left 1, middle 2, right 3, while the engine takes left 0, right 1,
// middle 2, so subtracting one would swap the last two. Extra side buttons give -1, which
// PollEvents ignores.
int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

void KeepGlDriverLoaded() {
#ifdef __linux__
  // Walks over the libraries loaded in this process, so it finds only drivers that are already
  // there: call it once the GL context exists and before the window is closed.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "/dri/") || std::strstr(name, "libEGL") ||
                                std::strstr(name, "libGLX") || std::strstr(name, "libglapi"))) {
          // RTLD_NOLOAD opens nothing new, and RTLD_NODELETE marks the loaded library to stay
          // until the process ends. The handle can be dropped, since the mark does not depend on
          // it.
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

namespace {

// Whether the started video system shows windows on a display; the reason in *reason when not.
bool VideoHasDisplay(std::string* reason) {
  if (SDL_GetNumVideoDisplays() <= 0) {
    SetError(reason, "no display");
    return false;
  }
  // With no display at all SDL falls back to its offscreen (or dummy) driver on its own, which
  // "opens" a window nobody can see. Those count only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The hint also covers the SDL_VIDEODRIVER environment variable and may be a list such as
  // "x11,offscreen", so the driver's name is searched for within it.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver != nullptr &&
      (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0) &&
      (asked == nullptr || SDL_strcasestr(asked, driver) == nullptr)) {
    SetError(reason, "no display: only SDL's invisible offscreen driver could start");
    return false;
  }
  return true;
}

}  // namespace

// An early return below destroys `w`, and the destructor closes only what videoInitialised_,
// context_, window_ and renderer_ say was opened, so these are set as soon as their step succeeds.
// `options.services` must outlive the window, because the destructor saves the size through it.
std::unique_ptr<DesktopWindow> DesktopWindow::Create(const Options& options, std::string* error,
                                                     bool* noDisplay) {
  if (noDisplay) *noDisplay = false;
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  w->options_ = options;
  // SDL_MAIN_HANDLED leaves main to the program, so SDL has to be told that start-up is done
  // before it is initialised.
  SDL_SetMainReady();
  // A touch is reported as a touch only, never also as a mouse press.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SetError(error, Format("cannot start the video system: {0}", SDL_GetError()));
    if (noDisplay) *noDisplay = true;
    return nullptr;
  }
  w->videoInitialised_ = true;
  std::string displayError;
  if (!VideoHasDisplay(&displayError)) {
    SetError(error, displayError);
    if (noDisplay) *noDisplay = true;
    return nullptr;
  }
  std::string padError;
  if (!w->gamepads_.Start(&padError))
    Log::Info(Format("Game controllers are not available: {0}", padError));
  // Drivers without a window system have no real wait for events (SDL polls instead).
  const char* driver = SDL_GetCurrentVideoDriver();
  w->sleepToWait_ = driver != nullptr && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                                          SDL_strcasecmp(driver, "dummy") == 0);

  int width = std::max(options.width, 1);
  int height = std::max(options.height, 1);
  bool fullscreen = options.fullscreen;
  if (options.rememberSize && options.services) {
    WindowSettings remembered;
    if (LoadWindowSettings(options.services->preferences(), remembered)) {
      width = remembered.width;
      height = remembered.height;
      // A remembered windowed state does not cancel fullscreen asked for in the options; either
      // one is enough.
      fullscreen = fullscreen || remembered.fullscreen;
      // A size from a larger screen than this one would open a window past its edges.
      SDL_Rect usable;
      // For example, a remembered 2560x1440 with 1920x1040 usable opens at 1920x1040. Bounds that
      // cannot be read or are smaller than kMinWindowSide leave the size alone.
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= kMinWindowSide &&
          usable.h >= kMinWindowSide) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
      }
    }
  }
  // Kept even when opening fullscreen, where resize events do not update it, so that the next save
  // still has a windowed size.
  w->windowedWidth_ = width;
  w->windowedHeight_ = height;

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  auto open = [&](bool es) {
    // Attributes outlive a failed attempt, so the second one starts again from SDL's defaults.
    // They must be set before SDL_CreateWindow, which chooses the window's pixel format by them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (es) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    }
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (w->window_ == nullptr) return false;
    w->context_ = SDL_GL_CreateContext(w->window_);
    // The second attempt creates its own window, so this one goes; clearing the pointer also keeps
    // the destructor from destroying it twice.
    if (w->context_ == nullptr) {
      SDL_DestroyWindow(w->window_);
      w->window_ = nullptr;
      return false;
    }
    return true;
  };
  std::string esError;
  bool opened = false;
  if (!options.forceDesktopGl) {
    opened = open(true);
    // Read now, because the desktop GL attempt may replace SDL's error text.
    if (!opened) esError = SDL_GetError();
  }
  if (opened) {
    w->isGlEs_ = true;
  } else {
    opened = open(false);
    if (!opened) {
      SetError(error, Format("cannot open a window with OpenGL ES 2.0 ({0}) or OpenGL 2.1 ({1})",
                             esError.empty() ? "not tried" : esError, SDL_GetError()));
      return nullptr;
    }
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
    Log::Info(Format("vsync is not available: {0}", SDL_GetError()));
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  w->glDescription_ =
      Format("{0} ({1})", version ? version : "?", rendererName ? rendererName : "?");

  std::string rendererError;
  w->renderer_ = GlRenderer::Create(&rendererError, SDL_GL_GetProcAddress);
  if (!w->renderer_) {
    SetError(error, Format("cannot draw with {0}: {1}", w->glDescription_, rendererError));
    return nullptr;
  }
  w->presenter_ = FramePresenter::For(w->window_);
  Log::Info(Format("Frames reach the window: {0}", w->presenter_.modeName()));
  // Asks the window what it became instead of relying on the request.
  w->fullscreen_ = (SDL_GetWindowFlags(w->window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // SDL starts with text input on; the game asks for it when an input field is focused.
  SDL_StopTextInput();
  // Filled before the first poll, so events() already gives the right size and the first
  // PollEvents does not report a resize that never happened.
  w->UpdateDrawableSize();
  w->events_.widthPx = w->widthPx_;
  w->events_.heightPx = w->heightPx_;
  return w;
}

DesktopWindow::~DesktopWindow() {
  // Only a window that opened fully has a size worth remembering.
  if (renderer_ && options_.rememberSize) SaveSettings();
  // Another context may have become current since, and GL deletes objects in whichever one is
  // current.
  if (context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
  renderer_.reset();  // its GL objects go while its context is current
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DesktopWindow::SaveSettings() {
  if (!options_.rememberSize || !options_.services || window_ == nullptr) return;
  WindowSettings s;
  // The windowed size is saved even in fullscreen, beside the flag, so that the next run does not
  // take the screen's size for the window's.
  s.width = windowedWidth_;
  s.height = windowedHeight_;
  s.fullscreen = fullscreen_;
  PreferenceStore& preferences = options_.services->preferences();
  SaveWindowSettings(preferences, s);
  std::string error;
  if (!preferences.Flush(&error)) {
    Log::Warning(Format("The window size is not remembered: {0}", error));
  }
}

void DesktopWindow::UpdateDrawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  widthPx_ = std::max(w, 1);
  heightPx_ = std::max(h, 1);
}

// Example: a 1280x720 window with a 2560x1440 drawable has a scale of 2, so the point (10.5, 20.5)
// becomes (21, 1399). A window size of zero takes the scale 1 instead of being divided by.
Vec2 DesktopWindow::ToPixels(float windowX, float windowY) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float sx = ww > 0 ? static_cast<float>(widthPx_) / static_cast<float>(ww) : 1.0f;
  float sy = wh > 0 ? static_cast<float>(heightPx_) / static_cast<float>(wh) : 1.0f;
  // SDL counts from the top-left; the renderer from the bottom-left.
  return {windowX * sx, static_cast<float>(heightPx_) - windowY * sy};
}

// Clears what belongs to one poll only. focused and minimized are states and stay until an event
// changes them.
void DesktopWindow::BeginInputFrame() {
  events_.resized = false;
  events_.exposed = false;
  events_.quitRequested = false;
  touches_.NextFrame();
}

const WindowEvents& DesktopWindow::PollEvents(engine::InputFrame& f) {
  BeginInputFrame();
  f.keys.clear();
  f.buttons.clear();
  f.touches.clear();
  f.text.clear();
  f.pointerMoved = false;
  WindowEvents& w = events_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        w.quitRequested = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != SDL_GetWindowID(window_)) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            w.quitRequested = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            w.exposed = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            // SetFullscreen updates fullscreen_ before the resize events it causes are read here,
            // so the screen's size is not taken for the windowed one. The values are in points, as
            // in Options.
            if (!fullscreen_ && e.window.data1 > 0 && e.window.data2 > 0) {
              windowedWidth_ = static_cast<int>(e.window.data1);
              windowedHeight_ = static_cast<int>(e.window.data2);
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            w.focused = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            w.focused = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            w.minimized = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            w.minimized = false;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // The mouse reports whole pixels: take the pixel's centre.
        pointer_ =
            ToPixels(static_cast<float>(e.motion.x) + 0.5f, static_cast<float>(e.motion.y) + 0.5f);
        f.pointerMoved = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int b = ButtonIndex(e.button.button);
        if (b < 0) break;
        pointer_ =
            ToPixels(static_cast<float>(e.button.x) + 0.5f, static_cast<float>(e.button.y) + 0.5f);
        f.buttons.push_back({b, e.type == SDL_MOUSEBUTTONDOWN, pointer_});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
        // Finger positions run from 0 to 1 with y downwards: in a drawable 1000 pixels high, y
        // 0.25 becomes 750 from the bottom.
        const Vec2 p{e.tfinger.x * static_cast<float>(widthPx_),
                     (1.0f - e.tfinger.y) * static_cast<float>(heightPx_)};
        if (e.type == SDL_FINGERDOWN) {
          touches_.Down(id, p);
        } else if (e.type == SDL_FINGERMOTION) {
          touches_.Move(id, p);
        } else {
          touches_.Lift(id, p, TouchPhase::Ended);
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.windowID != 0 && e.key.windowID != SDL_GetWindowID(window_)) break;
        // Holding a key is one press.
        if (e.key.repeat != 0) break;
        bool down = e.type == SDL_KEYDOWN;
        // Both press and release stop here, so the game does not see a release without its press.
        if (e.key.keysym.sym == SDLK_F11) {
          if (down) SetFullscreen(!fullscreen_);
          break;
        }
        Key k;
        if (MapKey(e.key.keysym.sym, k)) f.keys.push_back({k, down});
        break;
      }
      case SDL_TEXTINPUT:
        if (textInput_) f.text += e.text.text;
        break;
      default:
        // What is left goes to the controllers, which add their keys to the same input frame.
        gamepads_.Handle(e, f);
        break;
    }
  }
  // The pointer's latest position even when only a button reported it.
  f.pointerPosition = pointer_;
  touches_.AppendTo(f.touches);

  int oldW = widthPx_, oldH = heightPx_;
  UpdateDrawableSize();
  // Compares sizes instead of counting events, so a window dragged larger and back within one poll
  // is no resize, while a change of pixel density alone is one.
  w.resized = widthPx_ != oldW || heightPx_ != oldH;
  w.widthPx = widthPx_;
  w.heightPx = heightPx_;
  return w;
}

void DesktopWindow::SetTextInput(bool on) {
  if (on == textInput_) return;
  textInput_ = on;
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void DesktopWindow::Minimize() { SDL_MinimizeWindow(window_); }

void DesktopWindow::SetFullscreen(bool on) {
  // On failure fullscreen_ keeps its old value and so still matches the window.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(
        Format("Cannot change to {0}: {1}", on ? "fullscreen" : "a window", SDL_GetError()));
    return;
  }
  fullscreen_ = on;
}

bool DesktopWindow::WriteScreenshot(const std::string& path, std::string* error) {
  std::shared_ptr<Texture> shot = renderer_->Capture(widthPx_, heightPx_);
  if (!shot) {
    SetError(error, Format("cannot read the picture for {0}", path));
    return false;
  }
  // What the window shows is opaque, whatever the buffer's alpha says.
  Color32* p = shot->data();
  for (std::size_t i = 0; i < shot->GetPixels().size(); ++i) p[i].a = 255;
  return SavePng(*shot, path, error);
}

void DesktopWindow::Draw(const DrawList& list) {
  // The age has to be known before drawing: it decides how much of an earlier frame in the back
  // buffer can be kept.
  renderer_->SetTargetAge(presenter_.BackBufferAge());
  renderer_->Draw(list, widthPx_, heightPx_);
}

void DesktopWindow::Present() {
  // Uses the damage of the renderer's latest Draw, so Draw comes first; presentWhole_ asks for the
  // whole window when its picture was lost.
  presenter_.Present(window_, renderer_->lastFrameDamage(), presentWhole_, widthPx_, heightPx_);
  presentWhole_ = false;
}

HostEvents DesktopWindow::Poll(InputFrame& input) {
  const WindowEvents& w = PollEvents(input);
  HostEvents h;
  h.quitRequested = w.quitRequested;
  h.resized = w.resized;
  h.widthPx = w.widthPx;
  h.heightPx = w.heightPx;
  h.hidden = w.minimized;
  // A window that was uncovered or comes back may have lost its picture.
  h.redrawNeeded = w.exposed || (wasMinimized_ && !w.minimized) || (!wasFocused_ && w.focused);
  // Only Present clears this, so a request from a poll that was not followed by a drawn frame is
  // not lost.
  if (h.redrawNeeded || h.resized) presentWhole_ = true;
  wasMinimized_ = w.minimized;
  wasFocused_ = w.focused;
  return h;
}

void DesktopWindow::WaitEvents(Clock::time_point until) {
  if (!sleepToWait_) {
    // The window system's own wait; the event stays queued for the next poll.
    const Clock::time_point now = Clock::now();
    if (until <= now) return;
    if (until == Clock::time_point::max()) {
      SDL_WaitEvent(nullptr);
      return;
    }
    // Rounded up: 0.4 ms left would otherwise become a wait of 0, and the caller would spin until
    // the deadline. The cap of 1 << 30 ms, about 12 days, keeps the value within int.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(ms, 1 << 30)));
    return;
  }
  // SDL would poll its queue every millisecond here. Nothing outside the program can send
  // events to these drivers, so a sleep in long slices, looking at the queue between them, is
  // as quick to answer and costs nothing.
  constexpr auto kSlice = std::chrono::milliseconds(100);
  for (;;) {
    // SDL_PeepEvents does not gather new events itself. With a null array it counts what is queued
    // and removes nothing, so the next poll still gets it.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    const Clock::time_point now = Clock::now();
    if (until <= now) return;
    // With 250 ms left it sleeps about 100, 100 and 50, then the deadline check ends the loop.
    std::this_thread::sleep_for(until - now < kSlice ? until - now : kSlice);
  }
}

std::uint32_t DesktopWindow::windowId() const { return SDL_GetWindowID(window_); }

}  // namespace engine::desktop
