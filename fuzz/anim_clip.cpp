// Fuzz target: animation clip files (JSON text) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The comma expression silences the console inside the static's initialiser, so it happens once
  // per process and later inputs skip it.
  static const bool quiet = (engine::Log::SetConsoleLevel(engine::LogLevel::None), true);
  (void)quiet;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto clip = engine::AnimationClip::Parse(text, "anim/fuzz.json", &error);
  // Rejected bytes give no clip, so only a parsed one is asked its length.
  if (clip) (void)clip->length();
  return 0;
}
