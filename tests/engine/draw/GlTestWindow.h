// A small offscreen window with its GL context for the renderer's picture tests, shared by the
// whole test program. SDL's offscreen driver draws through EGL without any display; on these
// machines it always works, so failing to make one is a test failure, never a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/backend/desktop/DesktopWindow.h"

namespace drawtest {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

inline void UseOffscreenVideo() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

// The shared window, made on first use; null (with the reason in *error) when GL cannot start.
inline engine::desktop::DesktopWindow* SharedWindow(std::string* error) {
  static std::unique_ptr<engine::desktop::DesktopWindow> window;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    UseOffscreenVideo();
    engine::desktop::DesktopWindow::Options o;
    o.title = "draw tests";
    o.width = kWidth;
    o.height = kHeight;
    o.rememberSize = false;
    o.vsync = false;
    window = engine::desktop::DesktopWindow::Create(o, &reason);
    engine::desktop::KeepGlDriverLoaded();
  }
  if (error) *error = reason;
  return window.get();
}

inline engine::Color32 Px(const std::vector<engine::Color32>& pixels, int width, int x, int y) {
  return pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(width) * y];
}

// Channels within `tolerance` of each other (alpha ignored: the window's buffer may have none).
inline ::testing::AssertionResult Near(engine::Color32 got, engine::Color32 want,
                                       int tolerance = 2) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance &&
      d(got.b, want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ") want ("
         << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

}  // namespace drawtest
