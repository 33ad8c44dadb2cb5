// The choice of sound output: OpenAL when built in (mixing for the platform's stream, or through
// its own output), else the silent device.
#include "engine/audio/AudioOutput.h"

#include <string>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Log.h"
#if PAIRS_HAVE_OPENAL
#include "engine/audio/detail/OpenALAudioDevice.h"
#endif

namespace engine {

std::unique_ptr<AudioDevice> OpenAudioOutput(std::string* warning,
                                             std::unique_ptr<AudioStream> stream) {
#if PAIRS_HAVE_OPENAL
  std::string reason;
  if (stream) {
    if (auto device = OpenALAudioDevice::OpenOnStream(std::move(stream), &reason)) return device;
  }
  if (auto device = OpenALAudioDevice::Open(&reason)) return device;
#else
  stream.reset();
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
