// Picks the program's sound output once at start: the real device, or silence when there is none.
#pragma once

#include <memory>

#include "engine/audio/AudioDevice.h"

namespace engine {

// The real output when the machine has one (and the build has OpenAL); otherwise a silent device
// that still reports playback from clip lengths, after one warning that says why.
std::unique_ptr<AudioDevice> OpenAudioOutput();

}  // namespace engine
