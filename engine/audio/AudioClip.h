// A decoded sound: 16-bit PCM frames in memory, loaded from a WAV or Ogg Vorbis file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip final {
 public:
  // Limits every loader applies, so that a bad header cannot ask for absurd amounts of memory
  // and every clip fits one output buffer.
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;
  static constexpr int kMaxChannels = 2;
  static constexpr std::size_t kMaxFrames = std::size_t{48000} * 60 * 20;  // 20 min at 48 kHz

  // `samples` are interleaved (left, right for stereo); a partial last frame is dropped.
  // Out-of-range rates and channel counts are clamped; loaders reject them before this.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  // The file name without folder and extension ("click" for "sounds/click.wav").
  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  std::size_t FrameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  double LengthSeconds() const {
    return static_cast<double>(FrameCount()) / static_cast<double>(sampleRate_);
  }
  // Interleaved samples, FrameCount() * Channels() of them.
  const std::vector<std::int16_t>& Samples() const { return samples_; }
  // Unique for the life of the program, never reused: output devices key their caches on it.
  std::uint64_t Serial() const { return serial_; }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
  std::uint64_t serial_;
};

// Reads and decodes a WAV (8/16/24/32-bit integer, 32/64-bit float, A-law, mu-law, plain or
// extensible header) or Ogg Vorbis file, told apart by their contents. A missing, unreadable,
// unsupported or malformed file gives null and, when `error` is given, a text naming the file.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string* error);

// The same from bytes in memory; `name` becomes the clip's name and is used in error texts.
std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& name, const std::uint8_t* data,
                                           std::size_t size, std::string* error);

// The clip's name for a path: file name without folder and extension.
std::string AudioClipNameFromPath(const std::string& path);

}  // namespace engine
