// A sound: 16-bit PCM frames, either held in memory or kept as its WAV or Ogg Vorbis file and
// decoded only when something plays it or asks for its samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace audio_detail {
class FrameDecoder;
struct EncodedAudio;
}  // namespace audio_detail

class AudioClipReader;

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
  // A clip kept encoded; made by LoadAudioClip and ReadAudioClip.
  AudioClip(std::string name, std::shared_ptr<const audio_detail::EncodedAudio> encoded);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The file name without folder and extension ("click" for "sounds/click.wav").
  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // As the file's headers give it, known without decoding anything.
  std::size_t FrameCount() const { return frames_; }
  double LengthSeconds() const {
    return static_cast<double>(FrameCount()) / static_cast<double>(sampleRate_);
  }
  // Interleaved samples, FrameCount() * Channels() of them. An encoded clip is decoded on the
  // first call and keeps them from then on: this is for tests and tools. Output devices read
  // through a reader instead, so that the clip itself stays small.
  const std::vector<std::int16_t>& Samples() const;
  // Whether the samples are in memory (a clip made from samples, or one asked for them).
  bool decoded() const { return decoded_; }
  // Unique for the life of the program, never reused: output devices key their caches on it.
  std::uint64_t Serial() const { return serial_; }

 private:
  friend class AudioClipReader;
  std::string name_;
  int sampleRate_;
  int channels_;
  std::size_t frames_;
  std::shared_ptr<const audio_detail::EncodedAudio> encoded_;
  mutable std::vector<std::int16_t> samples_;
  mutable bool decoded_;
  mutable bool warned_ = false;  // about data that would not decode
  std::uint64_t serial_;
};

// Reads a clip's frames from the start, decoding as it goes: exactly FrameCount() of them per
// pass. Data that turns out to be damaged past its headers ends in silence, after one warning
// per clip naming it.
class AudioClipReader final {
 public:
  explicit AudioClipReader(std::shared_ptr<const AudioClip> clip);
  ~AudioClipReader();
  AudioClipReader(const AudioClipReader&) = delete;
  AudioClipReader& operator=(const AudioClipReader&) = delete;

  const AudioClip& clip() const { return *clip_; }
  // Fills `out` with up to `maxFrames` interleaved frames and returns how many; fewer only at
  // the end of the clip, 0 once there.
  std::size_t Read(std::int16_t* out, std::size_t maxFrames);
  // Back to the first frame.
  void Rewind();
  std::size_t position() const { return position_; }
  bool AtEnd() const { return position_ >= clip_->FrameCount(); }

 private:
  void Fail(const std::string& reason);
  std::shared_ptr<const AudioClip> clip_;
  std::unique_ptr<audio_detail::FrameDecoder> decoder_;
  bool failed_ = false;
  std::size_t position_ = 0;
};

// Reads a WAV (8/16/24/32-bit integer, 32/64-bit float, A-law, mu-law, plain or extensible
// header) or Ogg Vorbis file, told apart by their contents, and checks its headers; the samples
// are decoded when the clip plays. A missing, unreadable, unsupported or malformed file gives
// null and, when `error` is given, a text naming the file.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string* error);

// The same from the bytes of a file; `name` becomes the clip's name and is used in error texts.
std::shared_ptr<AudioClip> ReadAudioClip(const std::string& name, std::vector<std::uint8_t> bytes,
                                         std::string* error);

// Decodes the whole of a file's bytes at once into a clip held in memory: unlike the two above,
// data damaged past the headers is an error too.
std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& name, const std::uint8_t* data,
                                           std::size_t size, std::string* error);

// The clip's name for a path: file name without folder and extension.
std::string AudioClipNameFromPath(const std::string& path);

}  // namespace engine
