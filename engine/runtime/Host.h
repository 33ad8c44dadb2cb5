// What the frame loop needs of the platform it runs on: a desktop window, a browser canvas, or
// nothing at all (headless). The loop itself (FrameLoop.h) is the same on each.
#pragma once

#include <chrono>
#include <string>

#include "engine/input/Input.h"

namespace engine {

class DrawList;

// What happened to the window (or canvas) during one poll, as far as the loop cares.
struct HostEvents {
  bool quitRequested = false;  // the window was closed: the run ends
  bool resized = false;        // the drawable size changed; widthPx/heightPx give the new one
  int widthPx = 0, heightPx = 0;
  // The window system lost the picture (uncovered, restored, focused again) and wants it drawn
  // again, although nothing in the scene changed.
  bool redrawNeeded = false;
  bool hidden = false;  // minimised: drawing would show nobody anything
};

class Host {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~Host() = default;

  // The clock the loop's frames are timed by.
  virtual Clock::time_point Now() const { return Clock::now(); }

  // Replaces `input` with the input since the last poll, as the engine's frame takes it, and
  // says what happened to the window.
  virtual HostEvents Poll(InputFrame& input) = 0;
  // False for a host with nothing to show (headless): the loop then builds no pictures.
  virtual bool HasDisplay() const = 0;
  // Draws the list into the whole window; then a screenshot may read it, and Present shows it.
  virtual void Draw(const DrawList& list) = 0;
  // Writes what was drawn since the last Present as a PNG; false with a reason when it cannot.
  virtual bool Screenshot(const std::string& path, std::string* error) = 0;
  virtual void Present() = 0;
  // Typed text is delivered (and an on-screen keyboard shown) only while this is on.
  virtual void SetTextInput(bool on) = 0;
  // Blocks until an event is waiting or `until` has come, whichever is first; returns at once
  // when an event is already waiting. A host whose platform calls it back each frame (a
  // browser) never blocks and returns at once.
  virtual void WaitEvents(Clock::time_point until) = 0;
};

}  // namespace engine
