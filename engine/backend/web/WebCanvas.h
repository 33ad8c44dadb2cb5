// The browser backend: a WebGL 1 context on the page's canvas drawn by the GL ES 2 renderer,
// the page's mouse, touch and key events in the engine's input frame, and the browser's
// animation frames as the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/GlRenderer.h"
#include "engine/input/Input.h"
#include "engine/input/TouchTracker.h"
#include "engine/runtime/Host.h"

namespace engine::web {

class WebCanvas final : public Host {
 public:
  struct Options {
    // CSS selector of the page's canvas.
    std::string selector = "#canvas";
  };

  // Creates the WebGL 1 context on the canvas, makes it current, builds the renderer and starts
  // listening to the page's input. Null with a reason when the canvas or WebGL is missing.
  static std::unique_ptr<WebCanvas> Create(const Options& options, std::string* error = nullptr);
  // Stops listening and deletes the renderer and the context.
  ~WebCanvas() override;
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Replaces `input` with what the page reported since the last call and sizes the drawing
  // buffer to the canvas's size on the page times the device's pixel ratio. Positions are
  // drawing buffer pixels with the origin at the bottom-left corner. Keys and buttons come in
  // the order they happened; a held key's repeats are dropped. Touches get small finger ids, the
  // lowest free one while the touch lasts; a touch that begins and ends between two frames is
  // reported Began now and Ended in the next frame. A touch never also arrives as a mouse press.
  // Escape (and the browser's back key where the device has one) is the engine's Escape. Keys
  // typed into one of the page's own controls (a field or button of a form) stay the page's.
  // A page that is not visible (another tab, a minimised window) reads as hidden. Work the page
  // handed over since the last poll (its calls, the browser's answers; see TakePageWork) asks
  // for a frame as a redraw, so that a still screen delivers it.
  HostEvents Poll(InputFrame& input) override;
  bool HasDisplay() const override { return true; }

  // Typed text arrives in InputFrame::text only while text input is on (off at start).
  void SetTextInput(bool on) override { textInput_ = on; }

  int widthPx() const { return widthPx_; }
  int heightPx() const { return heightPx_; }
  // A drawing buffer position (origin bottom-left) in the page's CSS pixels of the canvas
  // (origin top-left): where on the page a tap reaches that position.
  Vec2 ToCssPixels(Vec2 pixels) const;
  GlRenderer& renderer() { return *renderer_; }
  // Draws the list into the whole canvas.
  void Draw(const DrawList& list) override;
  // The browser shows what was drawn once the animation frame's callback returns (and keeps the
  // last picture on frames that draw nothing), so there is no buffer to swap: this only ends
  // the frame's GL work.
  void Present() override;
  // The page has no file to write a picture to.
  bool Screenshot(const std::string& path, std::string* error) override;
  // The browser calls the loop back each animation frame: there is nothing to wait for here.
  void WaitEvents(Clock::time_point) override {}

  // GL_VERSION and GL_RENDERER, for the log.
  const std::string& glDescription() const { return glDescription_; }

 private:
  WebCanvas() = default;
  struct Listeners;  // the page's event callbacks, which reach back into this object
  friend struct Listeners;

  void UpdateSize();
  Vec2 ToPixels(double cssX, double cssY) const;
  void OnTouch(TouchPhase phase, long pageId, Vec2 position);

  Options options_;
  std::intptr_t context_ = 0;
  std::unique_ptr<GlRenderer> renderer_;
  std::string glDescription_;
  int widthPx_ = 1, heightPx_ = 1;
  double cssWidth_ = 1, cssHeight_ = 1;
  bool textInput_ = false;
  bool buttonHeld_[3] = {};

  // Gathered by the page's callbacks between two polls.
  InputFrame pending_;
  // The page's touch identifiers, which it may reuse for a later finger.
  TouchTracker touches_;
  Vec2 pointer_;
  bool contextLost_ = false;  // the browser took the GL context away (drawing is skipped)
};

// Runs `frame` once per animation frame of the browser until it returns an exit code, then ends
// the program with that code. Never returns: control goes back to the page, which calls the
// frames, while the caller's stack (and the objects on it the frame refers to) stays as it is.
[[noreturn]] void RunMainLoop(std::function<std::optional<int>()> frame);

}  // namespace engine::web
