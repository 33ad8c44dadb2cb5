// Fuzz target: the PNG reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/draw/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetConsoleLevel(engine::LogLevel::None), true);
  (void)quiet;
  std::string error;
  auto texture = engine::LoadTextureFromMemory(data, size, &error);
  if (texture) {
    // A texture must hold exactly width * height pixels; read the corners to make ASan look.
    const auto expected =
        static_cast<std::size_t>(texture->width()) * static_cast<std::size_t>(texture->height());
    if (texture->GetPixels().size() != expected) __builtin_trap();
    if (!texture->empty()) {
      (void)texture->GetPixel(0, 0);
      (void)texture->GetPixel(texture->width() - 1, texture->height() - 1);
    }
  }
  return 0;
}
