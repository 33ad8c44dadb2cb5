// Audio clips, their readers, and the loaders that pick the decoder from a file's first bytes.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/audio/detail/Decoders.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine {

using audio_detail::EncodedAudio;
using audio_detail::FrameDecoder;

namespace {

// Turns file bytes into clips, and clips into PCM frames. The headers are checked first and kept
// beside the bytes, so a clip knows its length before a sample is decoded; a reader later opens a
// decoder over those shared bytes and pulls frames from it. DecodeAudioClip instead runs the
// decoder at once and builds a clip from plain samples. Readers of one clip share its decoded
// samples and its warned flag, which change through const access and without a lock, so use of one
// clip must not overlap between threads.
std::atomic<std::uint64_t> nextSerial{1};

bool StartsWith(const std::vector<std::uint8_t>& bytes, const char* magic) {
  std::size_t n = std::strlen(magic);
  // The size is tested first, so a file shorter than the magic is never compared past its end.
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// Checks the headers of a file's bytes and keeps them with what the headers say.
std::shared_ptr<const EncodedAudio> Parse(std::vector<std::uint8_t> bytes, std::string& reason) {
  auto encoded = std::make_shared<EncodedAudio>();
  bool ok = false;
  // The first four bytes only choose the parser, which then does the real checking. RIFX is the
  // big-endian form of RIFF.
  if (StartsWith(bytes, "RIFF") || StartsWith(bytes, "RIFX")) {
    encoded->kind = EncodedAudio::Kind::Wav;
    ok = audio_detail::ParseWav(bytes.data(), bytes.size(), encoded->wav, reason);
    // Copied to the common place, so that later code finds rate, channels and frames there for
    // both kinds.
    encoded->info = encoded->wav.info;
  } else if (StartsWith(bytes, "OggS")) {
    encoded->kind = EncodedAudio::Kind::OggVorbis;
    ok = audio_detail::ParseOggVorbis(bytes.data(), bytes.size(), encoded->info, reason);
  } else {
    reason = bytes.empty() ? "the file is empty" : "not a WAV or Ogg Vorbis file";
  }
  if (!ok) return nullptr;
  // Moving the vector keeps its storage, which the parsed layout points into by offset only.
  encoded->bytes = std::move(bytes);
  return encoded;
}

// The decoder is handed pointers into encoded.bytes rather than a copy, so `encoded` has to
// outlive it.
std::unique_ptr<FrameDecoder> OpenDecoder(const EncodedAudio& encoded, std::string& reason) {
  if (encoded.kind == EncodedAudio::Kind::Wav) {
    return audio_detail::OpenWav(encoded.bytes.data(), encoded.wav);
  }
  return audio_detail::OpenOggVorbis(encoded.bytes.data(), encoded.bytes.size(),
                                     encoded.info.channels, reason);
}

std::string ShortDataReason(std::size_t decoded, std::size_t frames) {
  return Format("its data ends after {0} of the {1} frames its headers give", decoded, frames);
}

// `label` is what error texts show and `name` is what the clip keeps: loading "sounds/click.wav"
// reports the whole path but names the clip "click".
std::shared_ptr<AudioClip> Open(const std::string& label, const std::string& name,
                                std::vector<std::uint8_t> bytes, std::string* error) {
  std::string reason;
  auto encoded = Parse(std::move(bytes), reason);
  if (!encoded) {
    if (error) *error = Format("Audio file '{0}': {1}", label, reason);
    return nullptr;
  }
  return std::make_shared<AudioClip>(name, std::move(encoded));
}

}  // namespace

// Members initialise in the order the class declares them: channels_ is already clamped to at
// least 1 when it divides, and the size is read before `samples` is moved away.
AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate)),
      channels_(std::clamp(channels, 1, kMaxChannels)),
      frames_(samples.size() / static_cast<std::size_t>(channels_)),
      samples_(std::move(samples)),
      decoded_(true),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  // Drops a partial last frame: 5 stereo samples give 2 frames, so 4 samples stay.
  samples_.resize(frames_ * static_cast<std::size_t>(channels_));
}

// `encoded` must not be null. Its info is read before the move only because encoded_ is declared
// after the members that need it.
AudioClip::AudioClip(std::string name, std::shared_ptr<const EncodedAudio> encoded)
    : name_(std::move(name)),
      sampleRate_(std::clamp(encoded->info.sampleRate, kMinSampleRate, kMaxSampleRate)),
      channels_(std::clamp(encoded->info.channels, 1, kMaxChannels)),
      frames_(encoded->info.frames),
      encoded_(std::move(encoded)),
      decoded_(false),
      serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

AudioClip::~AudioClip() = default;

const std::vector<std::int16_t>& AudioClip::Samples() const {
  if (!decoded_) {
    std::vector<std::int16_t> samples(frames_ * static_cast<std::size_t>(channels_));
    // A reader that does not own the clip: it lives only within this call.
    AudioClipReader reader(
        std::shared_ptr<const AudioClip>(std::shared_ptr<const AudioClip>(), this));
    // decoded_ must still be false here, or Read would copy from the empty samples_ instead of
    // decoding. A failed decode also ends up stored, with its silence, and is not tried again.
    reader.Read(samples.data(), frames_);
    samples_ = std::move(samples);
    decoded_ = true;
  }
  return samples_;
}

AudioClipReader::AudioClipReader(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)) {}

// Defined here, where FrameDecoder is a complete type. decoder_ is destroyed before clip_, which
// keeps the bytes it reads alive.
AudioClipReader::~AudioClipReader() = default;

std::size_t AudioClipReader::Read(std::int16_t* out, std::size_t maxFrames) {
  const AudioClip& c = *clip_;
  // The inner min keeps the unsigned subtraction from wrapping. With 1000 frames, position 900 and
  // room for 256, n is 100.
  std::size_t n = std::min(maxFrames, c.frames_ - std::min(position_, c.frames_));
  if (n == 0) return 0;
  auto channels = static_cast<std::size_t>(c.channels_);
  std::size_t got = 0;
  // If Samples() decodes the clip between two reads, the reader switches to memory here and
  // carries on at the same frame, since position_ counts frames either way.
  if (c.decoded_) {
    std::memcpy(out, c.samples_.data() + position_ * channels, n * channels * sizeof(std::int16_t));
    got = n;
  } else if (!failed_) {
    if (!decoder_) {
      std::string reason;
      decoder_ = OpenDecoder(*c.encoded_, reason);
      if (!decoder_) Fail(reason);
    }
    if (decoder_) {
      got = decoder_->Read(out, n);
      // n already stops at the clip's end, so a short read means the data failed or ran out before
      // the length in the headers.
      if (got < n) {
        const std::string& failure = decoder_->failure();
        // The conditional makes a new string even when it picks `failure`, so the text survives
        // Fail destroying the decoder. Passing `failure` directly could leave a dangling
        // reference.
        Fail(failure.empty() ? ShortDataReason(position_ + got, c.frames_) : failure);
      }
    }
  }
  // What could not be decoded plays as silence, so that every pass lasts as long as the clip.
  std::fill(out + got * channels, out + n * channels, std::int16_t{0});
  // Advances by n, not `got`: if 100 of 256 frames decode, the other 156 are silence and still
  // count as played.
  position_ += n;
  return n;
}

void AudioClipReader::Rewind() {
  position_ = 0;
  // A pass that failed is tried again from the start; the warning is not repeated.
  failed_ = false;
  // A decoder that cannot go back is dropped, and the next Read opens a fresh one.
  if (decoder_ && !decoder_->Rewind()) decoder_.reset();
}

void AudioClipReader::Fail(const std::string& reason) {
  // Keeps Read from reopening the decoder for the rest of this pass. The warned flag sits on the
  // clip, so several readers of it warn once between them.
  failed_ = true;
  decoder_.reset();
  if (clip_->warned_) return;
  clip_->warned_ = true;
  Log::Warning(
      Format("Audio: the sound '{0}' cannot be decoded from frame {1} on ({2}); the rest "
             "of it plays as silence.",
             clip_->Name(), position_, reason));
}

std::string AudioClipNameFromPath(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find_last_of('.');
  // Only the last extension goes: "a.b.wav" becomes "a.b". A name whose only dot comes first, such
  // as ".wav", is kept whole rather than left empty.
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

std::shared_ptr<AudioClip> ReadAudioClip(const std::string& name, std::vector<std::uint8_t> bytes,
                                         std::string* error) {
  return Open(name, name, std::move(bytes), error);
}

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadFileBytes(path, bytes, &reason)) {
    if (error) *error = Format("Audio file '{0}': {1}", path, reason);
    return nullptr;
  }
  return Open(path, AudioClipNameFromPath(path), std::move(bytes), error);
}

std::shared_ptr<AudioClip> DecodeAudioClip(const std::string& name, const std::uint8_t* data,
                                           std::size_t size, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<AudioClip> {
    if (error) *error = Format("Audio file '{0}': {1}", name, reason);
    return nullptr;
  };
  std::string reason;
  // Null data becomes an empty vector, which Parse reports as an empty file.
  auto encoded = Parse(
      data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>(), reason);
  if (!encoded) return fail(reason);
  std::unique_ptr<FrameDecoder> decoder = OpenDecoder(*encoded, reason);
  if (!decoder) return fail(reason);
  const audio_detail::StreamInfo& info = encoded->info;
  std::vector<std::int16_t> samples(info.frames * static_cast<std::size_t>(info.channels));
  std::size_t got = decoder->Read(samples.data(), info.frames);
  if (got < info.frames) {
    return fail(decoder->failure().empty() ? ShortDataReason(got, info.frames)
                                           : decoder->failure());
  }
  return std::make_shared<AudioClip>(name, info.sampleRate, info.channels, std::move(samples));
}

namespace audio_detail {

// Both limits are inclusive. The Vorbis header check passes any rate above the range as
// kMaxSampleRate + 1, so the message can show 384001 instead of the file's own figure.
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
