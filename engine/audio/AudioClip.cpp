// Audio clips and the file loader that picks the decoder from the file's first bytes.
#include "engine/audio/AudioClip.h"

#include "engine/core/File.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/audio/detail/Decoders.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

std::atomic<std::uint64_t> nextSerial{1};

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic) {
  std::size_t n = std::strlen(magic);
  return size >= n && std::memcmp(data, magic, n) == 0;
}

std::shared_ptr<AudioClip> Decode(const std::string& label, const std::string& name,
                                  const std::uint8_t* data, std::size_t size, std::string* error) {
  audio_detail::DecodedAudio decoded;
  std::string reason;
  bool ok = false;
  if (StartsWith(data, size, "RIFF") || StartsWith(data, size, "RIFX")) {
    ok = audio_detail::DecodeWav(data, size, decoded, reason);
  } else if (StartsWith(data, size, "OggS")) {
    ok = audio_detail::DecodeOggVorbis(data, size, decoded, reason);
  } else {
    reason = size == 0 ? "the file is empty" : "not a WAV or Ogg Vorbis file";
  }
  if (!ok) {
    if (error) *error = Format("Audio file '{0}': {1}", label, reason);
    return nullptr;
  }
  return std::make_shared<AudioClip>(name, decoded.sampleRate, decoded.channels,
                                     std::move(decoded.samples));
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate)),
      channels_(std::clamp(channels, 1, kMaxChannels)),
      samples_(std::move(samples)),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

std::string AudioClipNameFromPath(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& name, const std::uint8_t* data,
                                           std::size_t size, std::string* error) {
  if (data == nullptr) size = 0;
  static const std::uint8_t kNothing = 0;
  return Decode(name, name, data ? data : &kNothing, size, error);
}

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = Format("Audio file '{0}': {1}", path, reason);
    return nullptr;
  };
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadFileBytes(path, bytes, &reason)) return fail(reason);
  static const std::uint8_t kNothing = 0;
  return Decode(path, AudioClipNameFromPath(path), bytes.empty() ? &kNothing : bytes.data(),
                bytes.size(), error);
}

namespace audio_detail {

bool CheckFormat(int sampleRate, int channels, std::string& reason) {
  if (channels < 1 || channels > AudioClip::kMaxChannels) {
    reason = Format("{0} channels; only mono and stereo are supported", channels);
    return false;
  }
  if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate) {
    reason = Format("sample rate {0} Hz is outside {1} to {2} Hz", sampleRate,
                    AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate);
    return false;
  }
  return true;
}

}  // namespace audio_detail

}  // namespace engine
