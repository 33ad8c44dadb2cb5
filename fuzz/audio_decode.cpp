// Fuzz target: the WAV / Ogg Vorbis decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetConsoleLevel(engine::LogLevel::None), true);
  (void)quiet;
  std::string error;
  auto clip = engine::DecodeAudioClip("fuzz", data, size, &error);
  if (clip) {
    // Touch every sample so that a decoder which sizes the buffer wrongly is caught by ASan.
    long sum = 0;
    for (std::int16_t s : clip->Samples()) sum += s;
    if (clip->FrameCount() * static_cast<std::size_t>(clip->Channels()) > clip->Samples().size())
      __builtin_trap();
    (void)sum;
  }
  return 0;
}
