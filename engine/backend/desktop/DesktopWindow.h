// The desktop window: SDL2 with an OpenGL ES 2.0 context (desktop GL 2.1 when ES is missing),
// this frame's input in the engine's form, presenting, screenshots, waiting for events between
// frames (the frame loop's host), and the window size remembered between runs.
// With SDL_VIDEODRIVER=offscreen it draws through EGL without any X server, which is how tests
// take pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend/desktop/FramePresenter.h"
#include "engine/backend/desktop/Gamepads.h"
#include "engine/backend/desktop/WindowSettings.h"
#include "engine/draw/GlRenderer.h"
#include "engine/input/Input.h"
#include "engine/input/TouchTracker.h"
#include "engine/runtime/Host.h"

struct SDL_Window;

namespace engine::desktop {

// What happened to the window itself during one poll, and the state it left it in. The game
// never sees these; the main loop reads them to resize, redraw and stop.
struct WindowEvents {
  bool resized = false;  // the drawable size changed during this poll
  // The window system lost what the window showed (uncovered, restored) and wants it drawn
  // again; a program that draws only on change must redraw then.
  bool exposed = false;
  int widthPx = 0, heightPx = 0;  // drawable size now
  bool quitRequested = false;     // the window was closed
  bool focused = true;
  bool minimized = false;
};

// Keeps the GL driver libraries that SDL loaded until the process ends. An unloaded Mesa driver
// leaves some of its allocations without an owner, which a sanitizer build would report as leaks
// of ours; the window closes only as the program (or a test program) ends anyway.
void KeepGlDriverLoaded();

class DesktopWindow final : public Host {
 public:
  struct Options {
    std::string title;
    // The size of a first run, in screen points; a remembered size replaces it.
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool rememberSize = true;
    // The size is remembered in the preference store of these services (see WindowSettings.h);
    // none remembers nothing.
    Services* services = nullptr;
    bool vsync = true;
    // Skips the OpenGL ES context and asks for desktop GL 2.1 straight away (to test the
    // fallback).
    bool forceDesktopGl = false;
  };

  // Opens the window with its GL context current and the renderer built. Null with a reason;
  // *noDisplay tells whether the reason is that there is no display here (the program then says
  // to use --headless). The video system starts once: starting it connects to the window system
  // and reads the input method's tables, which a separate check first would do twice.
  static std::unique_ptr<DesktopWindow> Create(const Options& options, std::string* error = nullptr,
                                               bool* noDisplay = nullptr);
  // Remembers the window size (when asked to) and closes the window.
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Replaces `input` with the input since the last call, as the engine's frame takes it, and
  // returns what happened to the window. Positions are drawable pixels with the origin at the
  // bottom-left corner. Keys and mouse buttons come in the order they happened, buttons with
  // where they happened, so a click pressed and released between two frames still counts; a
  // held key's repeats are dropped (holding is one press). A touch is never also a mouse press.
  // Touches get small finger ids, the lowest free one for as long as the touch lasts; one that
  // begins and ends between two frames is reported Began now and Ended in the next frame, so no tap
  // is lost. F11 toggles fullscreen here and never reaches the game. Game controllers come as
  // keys (Gamepads.h).
  const WindowEvents& PollEvents(engine::InputFrame& input);
  const WindowEvents& events() const { return events_; }

  // Typed text arrives in InputFrame::text only while text input is on (off at start); on
  // touch devices this shows the on-screen keyboard.
  void SetTextInput(bool on) override;
  bool textInput() const { return textInput_; }

  // The application's "go to background".
  void Minimize();
  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }

  // Drawable size in pixels (larger than the window's size in points on high-density screens).
  int widthPx() const { return widthPx_; }
  int heightPx() const { return heightPx_; }

  GlRenderer& renderer() { return *renderer_; }
  // Draws the list into the whole window: only what changed, where the back buffer still holds
  // an earlier frame (FramePresenter).
  void Draw(const DrawList& list) override;
  // Writes what was drawn since the last Present as a PNG (opaque). Call it after drawing and
  // before Present: the swap discards the pixels.
  bool WriteScreenshot(const std::string& path, std::string* error = nullptr);
  // Shows the frame (waits for the display's refresh when vsync is on and buffers are swapped).
  void Present() override;

  // Host: PollEvents for the frame loop, which redraws after the window was uncovered, restored
  // or focused again; waiting sleeps in SDL's event wait, so an idle program uses no CPU.
  HostEvents Poll(InputFrame& input) override;
  bool HasDisplay() const override { return true; }
  bool Screenshot(const std::string& path, std::string* error) override {
    return WriteScreenshot(path, error);
  }
  void WaitEvents(Clock::time_point until) override;

  // Whether the context is OpenGL ES (false: the desktop GL 2.1 fallback).
  bool isGlEs() const { return isGlEs_; }
  // GL_VERSION and GL_RENDERER, for the log.
  const std::string& glDescription() const { return glDescription_; }
  // SDL's id of the window (events carry it).
  std::uint32_t windowId() const;
  // Writes the remembered size to the preference store and flushes it (it is also written when
  // the window closes).
  void SaveSettings();

 private:
  DesktopWindow() = default;
  void UpdateDrawableSize();
  void BeginInputFrame();
  Vec2 ToPixels(float windowX, float windowY) const;

  Options options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  FramePresenter presenter_;
  // The window's picture is lost (or was never shown): the next present shows all of it.
  bool presentWhole_ = true;
  bool videoInitialised_ = false;
  bool isGlEs_ = false;
  std::string glDescription_;
  int widthPx_ = 0, heightPx_ = 0;
  bool fullscreen_ = false;
  bool textInput_ = false;
  // The last size while not fullscreen, in points: what the next run opens with.
  int windowedWidth_ = 0, windowedHeight_ = 0;

  // SDL's finger ids are device numbers, which a device may reuse for its next finger.
  TouchTracker touches_;
  Vec2 pointer_;  // where the mouse was last reported, kept between polls
  Gamepads gamepads_;
  WindowEvents events_;
  // The state after the last Poll, to tell when the window comes back.
  bool wasMinimized_ = false, wasFocused_ = true;
  bool sleepToWait_ = false;  // the video driver has no wait of its own (offscreen, dummy)
};

}  // namespace engine::desktop
