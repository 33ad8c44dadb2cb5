// Picks the program's sound output once at start: the real device, or silence when there is none.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

// A platform's sound stream: it asks for the mix, a block of interleaved stereo floats at a time,
// from a thread of its own. Destroying it stops the asking before the destructor returns.
class AudioStream {
 public:
  using Pull = void (*)(void* user, float* interleaved, int frames);
  virtual ~AudioStream() = default;
  virtual int SampleRate() const = 0;
  // Starts asking; called once, with what answers until the stream is destroyed.
  virtual void Start(Pull pull, void* user) = 0;
};

// The real output when the machine has one (and the build has OpenAL); otherwise a silent device
// that still reports playback from clip lengths, after one warning that says why. With `stream`
// the mix is made for it (and limited there, so that loud moments do not clip); without one, or
// when the mix cannot be made for it, OpenAL plays through its own output. With `warning` the
// warning is left there for the caller to log (one that opens the output on a thread of its own,
// since the log belongs to the main thread).
std::unique_ptr<AudioDevice> OpenAudioOutput(std::string* warning = nullptr,
                                             std::unique_ptr<AudioStream> stream = nullptr);

}  // namespace engine
