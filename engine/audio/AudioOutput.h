// Picks the program's sound output once at start: the real device, or silence when there is none.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

// The real output when the machine has one (and the build has OpenAL); otherwise a silent device
// that still reports playback from clip lengths, after one warning that says why. With `warning`
// the warning is left there for the caller to log (one that opens the output on a thread of its
// own, since the log belongs to the main thread).
std::unique_ptr<AudioDevice> OpenAudioOutput(std::string* warning = nullptr);

}  // namespace engine
