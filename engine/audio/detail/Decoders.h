// The file-format decoders behind LoadAudioClip; private to engine/audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::audio_detail {

struct DecodedAudio {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved, whole frames only
};

// Each returns false with a short reason (without the file's name) when the bytes are not a
// playable file of its format. Neither reads outside [data, data + size).
bool DecodeWav(const std::uint8_t* data, std::size_t size, DecodedAudio& out, std::string& reason);
bool DecodeOggVorbis(const std::uint8_t* data, std::size_t size, DecodedAudio& out,
                     std::string& reason);

// Shared checks of the stream's shape, with the reason text both formats use.
bool CheckFormat(int sampleRate, int channels, std::string& reason);

}  // namespace engine::audio_detail
