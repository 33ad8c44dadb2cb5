// Fuzz target: the desktop window's stored settings (window.json) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzTemp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    engine::Log::SetConsoleLevel(engine::LogLevel::None);
    return fuzzsupport::ScratchDir() + "/window.json";
  }();
  fuzzsupport::WriteFile(path, data, size);
  engine::desktop::WindowSettings settings;
  (void)engine::desktop::LoadWindowSettings(path, settings);
  return 0;
}
