// A small offscreen window with its GL context for the renderer's picture tests, shared by the
// whole test program. SDL's offscreen driver draws through EGL without any display; on these
// machines it always works, so failing to make one is a test failure, never a skip.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/backend/desktop/DesktopWindow.h"

namespace drawtest {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

inline void UseOffscreenVideo() { ::setenv("SDL_VIDEODRIVER", "offscreen", 1); }

// Keeps the GL driver libraries that SDL loaded in memory until the process ends. Unloaded, the
// Mesa driver leaves a few kilobytes of its own allocations without an owner, which the leak
// checker of a sanitizer build would report as ours.
inline void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "/dri/") || std::strstr(name, "libEGL") ||
                                std::strstr(name, "libGLX") || std::strstr(name, "libglapi"))) {
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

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
    KeepGlDriverLoaded();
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
