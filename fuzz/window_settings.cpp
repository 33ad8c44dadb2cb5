// Fuzz target: the remembered window settings (the preference store's "window" value, the format
// window.json had) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/backend/desktop/WindowSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::desktop::WindowSettings settings;
  if (engine::desktop::ParseWindowSettings(
          std::string_view(reinterpret_cast<const char*>(data), size), settings)) {
    // What a parse accepts is a size the window can open with, and it reads back the same.
    if (settings.width < engine::desktop::kMinWindowSide ||
        settings.height < engine::desktop::kMinWindowSide) {
      __builtin_trap();
    }
    engine::desktop::WindowSettings again;
    if (!engine::desktop::ParseWindowSettings(engine::desktop::FormatWindowSettings(settings),
                                              again) ||
        again.width != settings.width || again.height != settings.height ||
        again.fullscreen != settings.fullscreen) {
      __builtin_trap();
    }
  }
  return 0;
}
