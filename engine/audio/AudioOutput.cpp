// The choice of sound output: OpenAL when built in and a device opens, else the silent device.
#include "engine/audio/AudioOutput.h"

#include <string>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Log.h"
#if PAIRS_HAVE_OPENAL
#include "engine/audio/detail/OpenALAudioDevice.h"
#endif

namespace engine {

std::unique_ptr<AudioDevice> OpenAudioOutput(std::string* warning) {
#if PAIRS_HAVE_OPENAL
  std::string reason;
  if (auto device = OpenALAudioDevice::Open(&reason)) return device;
#else
  std::string reason = "this build has no OpenAL";
#endif
  std::string text = Format("Audio: no sound output ({0}); the game runs silently.", reason);
  if (warning) {
    *warning = std::move(text);
  } else {
    Log::Warning(text);
  }
  // Without a record: a long run must not grow.
  return std::make_unique<RecordingAudioDevice>();
}

}  // namespace engine
