// The file-format decoders behind audio clips; private to engine/audio. Each format is read in
// two steps: the headers, checked in full when a clip is loaded (cheap: no sample is decoded),
// and the samples, decoded piece by piece when something plays or asks for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio_detail {

// What the headers tell about a stream of samples.
struct StreamInfo {
  int sampleRate = 0;
  int channels = 0;
  std::size_t frames = 0;
};

// Gives a stream's frames in order. Read fills `out` with up to `maxFrames` interleaved frames
// and returns how many; 0 means the decoder has nothing more (at the end, or because the data
// turned out to be damaged: then `failure` says why).
class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  virtual std::size_t Read(std::int16_t* out, std::size_t maxFrames) = 0;
  // Back to the first frame; false when the decoder cannot start again.
  virtual bool Rewind() = 0;
  const std::string& failure() const { return failure_; }

 protected:
  std::string failure_;
};

// ---- WAV ----

enum class WavEncoding { Int, Float, ALaw, MuLaw };

struct WavLayout {
  StreamInfo info;
  WavEncoding encoding = WavEncoding::Int;
  int bits = 16;
  bool bigEndian = false;
  std::size_t dataAt = 0;  // offset of the first sample in the file
};

// False with a short reason (without the file's name) when the bytes are not a playable WAV
// file. Never reads outside [data, data + size).
bool ParseWav(const std::uint8_t* data, std::size_t size, WavLayout& layout, std::string& reason);
// A decoder over the samples of a parsed file; `data` must outlive it.
std::unique_ptr<FrameDecoder> OpenWav(const std::uint8_t* data, const WavLayout& layout);

// ---- Ogg Vorbis ----

// Walks every page (one logical stream, in sequence, checksums right, nothing cut off) and
// checks the three Vorbis headers, the codebook sizes of the setup header included: the decoder
// trusts them, and a damaged or crafted file must give an error, not a write out of bounds. The
// length comes from the last page's granule position.
bool ParseOggVorbis(const std::uint8_t* data, std::size_t size, StreamInfo& info,
                    std::string& reason);
// A decoder over a parsed file; `data` must outlive it. Null with the reason when the decoder
// refuses the stream's setup.
std::unique_ptr<FrameDecoder> OpenOggVorbis(const std::uint8_t* data, std::size_t size,
                                            int channels, std::string& reason);

// Interleaves `channels` planes of `frames` samples in [-1, 1] into 16-bit ones, rounded to the
// nearest step (ties to even); beyond full scale a sample is held at its end, and NaN is
// silence (as in float WAV files).
void InterleavePcm16(const float* const* planes, int channels, std::size_t frames,
                     std::int16_t* out);

// A clip's file as it is kept until it plays: its bytes and what its headers said.
struct EncodedAudio {
  enum class Kind { Wav, OggVorbis };
  Kind kind = Kind::Wav;
  std::vector<std::uint8_t> bytes;
  StreamInfo info;
  WavLayout wav;  // for Kind::Wav
};

// Shared checks of the stream's shape, with the reason text both formats use.
bool CheckFormat(int sampleRate, int channels, std::string& reason);

}  // namespace engine::audio_detail
