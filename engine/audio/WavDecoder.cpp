// WAV (RIFF and big-endian RIFX) decoding to 16-bit PCM, for the encodings sound tools commonly
// write: integer PCM of 8 to 32 bits, float of 32 or 64 bits, A-law and mu-law, plain or
// extensible format header.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/Decoders.h"
#include "engine/core/Log.h"

namespace engine::audio_detail {

namespace {

// Turns the bytes of a WAV file into 16-bit samples in two stages. ParseWav walks the chunks once,
// checks the format and fills a WavLayout with the encoding, byte order, frame count and position
// of the samples. OpenWav then wraps the same bytes and that layout in a decoder, which converts
// samples only as Read asks for them. The bounds are settled during parsing, so the sample readers
// check none themselves, and the bytes must outlive the decoder.
constexpr int kFormatPcm = 1;
constexpr int kFormatFloat = 3;
constexpr int kFormatALaw = 6;
constexpr int kFormatMuLaw = 7;
constexpr int kFormatExtensible = 0xFFFE;

// Bytes 2..15 of every extensible sub-format GUID that carries a plain format code.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads integers in either byte order without checking bounds; callers make sure the bytes exist.
class Bytes final {
 public:
  Bytes(const std::uint8_t* data, bool bigEndian) : data_(data), big_(bigEndian) {}
  std::uint32_t U16(std::size_t at) const { return Read(at, 2); }
  std::uint32_t U32(std::size_t at) const { return Read(at, 4); }
  // Unsigned integer of 1 to 4 bytes in the file's byte order.
  std::uint32_t Read(std::size_t at, int n) const {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      // The bytes 12 34 (hex) give 0x1234 in a big-endian file and 0x3412 in a little-endian one.
      int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
      v |= static_cast<std::uint32_t>(data_[at + static_cast<std::size_t>(i)]) << shift;
    }
    return v;
  }
  std::uint64_t U64(std::size_t at) const {
    std::uint64_t lo = U32(at), hi = U32(at + 4);
    return big_ ? (lo << 32) | hi : (hi << 32) | lo;
  }

 private:
  const std::uint8_t* data_;
  bool big_;
};

// Values beyond full scale are clamped before rounding, as the cast would otherwise wrap. Both
// ends use 32767, so -1.0 becomes -32767 and -32768 does not occur.
std::int16_t FromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  v = std::clamp(v, -1.0, 1.0);
  return static_cast<std::int16_t>(std::lround(v * 32767.0));
}

// ITU-T G.711 expansions.
std::int16_t FromMuLaw(std::uint8_t u) {
  // Mu-law bytes are stored inverted. 0xFF becomes 0, giving t = 0x84 and a sample of 0; 0x00
  // becomes 0xFF, giving 252 << 7 = 32256 and a sample of 132 - 32256 = -32124.
  u = static_cast<std::uint8_t>(~u);
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<std::int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::int16_t FromALaw(std::uint8_t a) {
  // A-law stores alternate bits inverted, and here a set top bit means positive. 0xD5 becomes 0x80
  // and gives 8, the smallest positive step; 0xAA becomes 0xFF and gives (240 + 264) << 6 = 32256.
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  int segment = (a & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    t += 0x108;
    if (segment > 1) t <<= segment - 1;
  }
  return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

struct WaveFormat {
  int code = 0;
  int channels = 0;
  std::uint32_t sampleRate = 0;
  int bits = 0;
};

// The caller passes the length actually present in the file, so the checks for 16 and 40 bytes
// cover every read below, the last of which ends at byte 40. The encoding and bit depth are judged
// later, in ParseWav.
bool ParseFormat(const Bytes& b, std::size_t at, std::size_t length, WaveFormat& f,
                 std::string& reason) {
  if (length < 16) {
    reason = "the fmt chunk is truncated";
    return false;
  }
  f.code = static_cast<int>(b.U16(at));
  f.channels = static_cast<int>(b.U16(at + 2));
  f.sampleRate = b.U32(at + 4);
  f.bits = static_cast<int>(b.U16(at + 14));
  if (f.code == kFormatExtensible) {
    if (length < 40) {
      reason = "the extensible fmt chunk is truncated";
      return false;
    }
    // The sub-format GUID: the plain format code, then a fixed tail.
    f.code = static_cast<int>(b.U16(at + 24));
    bool tailOk = true;
    for (int i = 0; i < 14; ++i) {
      if (b.Read(at + 26 + static_cast<std::size_t>(i), 1) != kGuidTail[i]) tailOk = false;
    }
    if (!tailOk) {
      reason = "the extensible fmt chunk has an unknown sub-format";
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns false with a reason on failure; layout is written only on success. The fmt and data
// chunks may come in either order, and the first of each counts.
bool ParseWav(const std::uint8_t* data, std::size_t size, WavLayout& layout, std::string& reason) {
  if (size < 12) {
    reason = "the WAV header is truncated";
    return false;
  }
  bool big = std::memcmp(data, "RIFX", 4) == 0;
  if (std::memcmp(data + 8, "WAVE", 4) != 0) {
    reason = "a RIFF file but not a WAV file";
    return false;
  }
  Bytes b(data, big);
  WaveFormat format;
  bool haveFormat = false;
  std::size_t dataAt = 0, dataLength = 0;
  bool haveData = false;
  // Walk the chunks up to the end of the file rather than trusting the RIFF size: writers that
  // cannot seek back (sound tools writing to a pipe) leave placeholders in the size fields.
  std::size_t at = 12;
  while (at + 8 <= size) {
    std::size_t body = at + 8;
    std::uint64_t declared = b.U32(at + 4);
    // A size larger than the rest of the file is cut to what is there, so a placeholder of
    // 0xFFFFFFFF makes the data run to the end of the file.
    std::size_t available = static_cast<std::size_t>(
        std::min<std::uint64_t>(declared, static_cast<std::uint64_t>(size - body)));
    if (std::memcmp(data + at, "fmt ", 4) == 0 && !haveFormat) {
      if (!ParseFormat(b, body, available, format, reason)) return false;
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0 && !haveData) {
      dataAt = body;
      dataLength = available;
      haveData = true;
    }
    // Chunks are padded to an even length: one of 5 bytes is followed by the next after 6. The
    // declared size is used, in 64 bits so that the sum cannot wrap, and a chunk reaching past the
    // end stops the walk.
    std::uint64_t next = static_cast<std::uint64_t>(body) + declared + (declared & 1);
    if (next > size) break;
    at = static_cast<std::size_t>(next);
  }
  if (!haveFormat) {
    reason = "the WAV file has no fmt chunk";
    return false;
  }
  if (!haveData) {
    reason = "the WAV file has no data chunk";
    return false;
  }

  WavEncoding encoding;
  switch (format.code) {
    case kFormatPcm:
      encoding = WavEncoding::Int;
      if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) {
        reason = engine::Format("{0}-bit integer samples are not supported", format.bits);
        return false;
      }
      break;
    case kFormatFloat:
      encoding = WavEncoding::Float;
      if (format.bits != 32 && format.bits != 64) {
        reason = engine::Format("{0}-bit float samples are not supported", format.bits);
        return false;
      }
      break;
    case kFormatALaw:
    case kFormatMuLaw:
      encoding = format.code == kFormatALaw ? WavEncoding::ALaw : WavEncoding::MuLaw;
      if (format.bits != 8) {
        reason = engine::Format("{0}-bit companded samples are not supported", format.bits);
        return false;
      }
      break;
    default:
      reason = engine::Format(
          "WAV encoding {0} is not supported (integer PCM, float, A-law and mu-law are)",
          format.code);
      return false;
  }
  // A rate such as 0xFFFFFFFF would turn negative as an int. One above the maximum stands in for
  // it, so CheckFormat still refuses it, and the message is then rewritten with the real rate.
  int rate = format.sampleRate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate)
                 ? AudioClip::kMaxSampleRate + 1
                 : static_cast<int>(format.sampleRate);
  if (!CheckFormat(rate, format.channels, reason)) {
    if (format.sampleRate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate)) {
      reason = engine::Format("sample rate {0} Hz is outside {1} to {2} Hz", format.sampleRate,
                              AudioClip::kMinSampleRate, AudioClip::kMaxSampleRate);
    }
    return false;
  }

  std::size_t frameBytes =
      static_cast<std::size_t>(format.bits / 8) * static_cast<std::size_t>(format.channels);
  // An incomplete last frame is dropped: 100 bytes of 24-bit stereo, at 6 bytes a frame, give 16
  // frames.
  std::size_t frames = dataLength / frameBytes;
  if (frames > AudioClip::kMaxFrames) {
    reason = "the sound is longer than the 20 minutes a clip may last";
    return false;
  }
  layout.info = StreamInfo{rate, format.channels, frames};
  layout.encoding = encoding;
  layout.bits = format.bits;
  layout.bigEndian = big;
  layout.dataAt = dataAt;
  return true;
}

namespace {

// Converts the samples of a parsed file in place in the file's bytes: nothing to set up, so
// rewinding is moving back to the first frame.
class WavDecoder final : public FrameDecoder {
 public:
  WavDecoder(const std::uint8_t* data, const WavLayout& layout) : data_(data), layout_(layout) {}

  // Counts in frames, so out needs room for maxFrames times the channels. position_ never passes
  // the frame count, which keeps the subtraction from wrapping; at the end the result is 0.
  std::size_t Read(std::int16_t* out, std::size_t maxFrames) override {
    std::size_t frames = std::min(maxFrames, layout_.info.frames - position_);
    auto channels = static_cast<std::size_t>(layout_.info.channels);
    auto bytesPerSample = static_cast<std::size_t>(layout_.bits / 8);
    std::size_t offset = layout_.dataAt + position_ * channels * bytesPerSample;
    for (std::size_t i = 0; i < frames * channels; ++i, offset += bytesPerSample) {
      out[i] = Sample(offset);
    }
    position_ += frames;
    return frames;
  }

  bool Rewind() override {
    position_ = 0;
    return true;
  }

 private:
  std::int16_t Sample(std::size_t offset) const {
    Bytes b(data_, layout_.bigEndian);
    switch (layout_.encoding) {
      case WavEncoding::Int:
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
        // Wider ones are signed and lose their low bytes: little-endian 24-bit is read from offset
        // + 1.
        if (layout_.bits == 8)
          return static_cast<std::int16_t>((static_cast<int>(data_[offset]) - 128) * 256);
        // The two most significant bytes carry the 16-bit value.
        return static_cast<std::int16_t>(b.U16(
            layout_.bigEndian ? offset : offset + static_cast<std::size_t>(layout_.bits / 8) - 2));
      case WavEncoding::Float:
        if (layout_.bits == 32) {
          std::uint32_t bits = b.U32(offset);
          float f;
          std::memcpy(&f, &bits, sizeof f);
          return FromFloat(f);
        } else {
          std::uint64_t bits = b.U64(offset);
          double d;
          std::memcpy(&d, &bits, sizeof d);
          return FromFloat(d);
        }
      case WavEncoding::ALaw:
        return FromALaw(data_[offset]);
      case WavEncoding::MuLaw:
        return FromMuLaw(data_[offset]);
    }
    return 0;
  }

  const std::uint8_t* data_;
  WavLayout layout_;
  std::size_t position_ = 0;
};

}  // namespace

// Checks nothing itself: layout must come from a successful ParseWav over these same bytes.
std::unique_ptr<FrameDecoder> OpenWav(const std::uint8_t* data, const WavLayout& layout) {
  return std::make_unique<WavDecoder>(data, layout);
}

}  // namespace engine::audio_detail
