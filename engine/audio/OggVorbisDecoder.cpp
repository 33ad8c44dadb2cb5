// Ogg Vorbis decoding to 16-bit PCM. The Ogg framing, the first two Vorbis headers and the
// codebook sizes of the third are checked here before the bytes reach the decoder, which trusts
// them: a damaged or crafted file must give an error, not a write out of bounds. The samples are
// decoded a piece at a time, as they are read, and turned into 16-bit samples here: the music is
// decoded as it plays, and the decoder's own per-sample conversion was a tenth of its work.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/Decoders.h"
#include "engine/core/Log.h"
#include "third_party/stb/StbVorbisConfig.h"

namespace engine::audio_detail {

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::size_t kFirstArenaBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxArenaBytes = std::size_t{64} << 20;
// Decoding scratch, at most: per channel a pointer and one pointer per partition of a long
// block (8192 samples, partitions of one), or half a long block of floats, plus rounding.
constexpr std::size_t kDecodeReserveBytes =
    AudioClip::kMaxChannels * (8 + 8 * 8192) + 4 * 4096 + 4096;

// The checksum's table, and three more that each take the effect of one more byte further
// on, so that four bytes are folded in at a time: the pages of every clip are checked when it
// loads, and a byte at a time was a good part of the loading time.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    t[0][i] = r;
  }
  for (std::size_t k = 1; k < 4; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    }
  }
  return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  for (; n >= 4; n -= 4, p += 4) {
    crc ^= static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    crc = kCrc[3][crc >> 24] ^ kCrc[2][(crc >> 16) & 0xFF] ^ kCrc[1][(crc >> 8) & 0xFF] ^
          kCrc[0][crc & 0xFF];
  }
  for (; n > 0; --n, ++p) crc = (crc << 8) ^ kCrc[0][((crc >> 24) ^ *p) & 0xFF];
  return crc;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The Ogg page checksum, computed with the checksum field itself (bytes 22 to 25) taken as zero.
std::uint32_t PageCrc(const std::uint8_t* page, std::size_t length) {
  static const std::uint8_t kZeros[4] = {};
  std::uint32_t crc = Crc(0, page, 22);
  crc = Crc(crc, kZeros, 4);
  return Crc(crc, page + 26, length - 26);
}

std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// What the walk over the pages found besides the headers.
struct PageSummary {
  std::uint64_t packets = 0;      // complete packets in the file, headers included
  std::uint64_t lastGranule = 0;  // of the last page on which a packet ends
};

// Walks every page of the file: one logical stream, pages in sequence, checksums right, nothing
// cut off. Collects the first `wanted` packets, joined across pages.
bool CheckPages(const std::uint8_t* data, std::size_t size, std::size_t wanted,
                std::vector<std::vector<std::uint8_t>>& packets, PageSummary& summary,
                std::string& reason) {
  std::size_t at = 0;
  std::uint32_t serial = 0, expectedSequence = 0;
  bool ended = false;
  std::vector<std::uint8_t> partial;
  bool havePartial = false;
  while (at < size) {
    if (ended) {
      reason =
          "the Ogg file has data after the end of its stream (chained streams are not "
          "supported)";
      return false;
    }
    if (size - at < kPageHeaderBytes || std::memcmp(data + at, "OggS", 4) != 0) {
      reason = Format("the Ogg file is damaged or truncated at byte {0}", at);
      return false;
    }
    const std::uint8_t* page = data + at;
    std::uint8_t flags = page[5];
    std::size_t segments = page[26];
    if (page[4] != 0) {
      reason = "unknown Ogg version";
      return false;
    }
    if (size - at < kPageHeaderBytes + segments) {
      reason = Format("the Ogg file is truncated at byte {0}", at);
      return false;
    }
    std::size_t bodyBytes = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyBytes += page[kPageHeaderBytes + i];
    std::size_t pageBytes = kPageHeaderBytes + segments + bodyBytes;
    if (size - at < pageBytes) {
      reason = Format("the Ogg file is truncated at byte {0}", at);
      return false;
    }
    if (PageCrc(page, pageBytes) != Le32(page + 22)) {
      reason = Format("the Ogg page at byte {0} is damaged (checksum mismatch)", at);
      return false;
    }
    bool first = at == 0;
    if (first) {
      if (!(flags & 0x02)) {
        reason = "the Ogg file does not begin a stream";
        return false;
      }
      serial = Le32(page + 14);
    } else if ((flags & 0x02) || Le32(page + 14) != serial) {
      reason = "the Ogg file holds more than one stream, which is not supported";
      return false;
    }
    if (Le32(page + 18) != expectedSequence) {
      reason = Format("the Ogg file misses a page before byte {0}", at);
      return false;
    }
    ++expectedSequence;
    if (static_cast<bool>(flags & 0x01) != havePartial && packets.size() < wanted) {
      reason = Format("the Ogg page at byte {0} breaks a packet", at);
      return false;
    }
    for (std::size_t i = 0; i < segments; ++i) {
      if (page[kPageHeaderBytes + i] < 255) ++summary.packets;
    }
    // A granule position of all ones marks a page on which no packet ends.
    if (std::uint64_t granule = Le64(page + 6); granule != ~std::uint64_t{0}) {
      summary.lastGranule = granule;
    }
    const std::uint8_t* body = page + kPageHeaderBytes + segments;
    for (std::size_t i = 0; i < segments && packets.size() < wanted; ++i) {
      std::size_t lacing = page[kPageHeaderBytes + i];
      partial.insert(partial.end(), body, body + lacing);
      body += lacing;
      havePartial = true;
      if (lacing < 255) {
        packets.push_back(std::move(partial));
        partial.clear();
        havePartial = false;
      }
    }
    ended = (flags & 0x04) != 0;
    at += pageBytes;
  }
  if (packets.size() < wanted) {
    reason = "the Ogg file ends before its Vorbis headers are complete";
    return false;
  }
  return true;
}

bool IsVorbisHeader(const std::vector<std::uint8_t>& packet, std::uint8_t type) {
  return packet.size() >= 7 && packet[0] == type &&
         std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

bool CheckIdentification(const std::vector<std::uint8_t>& p, std::string& reason) {
  if (!IsVorbisHeader(p, 1) || p.size() < 30) {
    reason = "not an Ogg Vorbis file";
    return false;
  }
  if (Le32(p.data() + 7) != 0) {
    reason = "unknown Vorbis version";
    return false;
  }
  std::uint32_t rate = Le32(p.data() + 12);
  int rateForCheck = rate > static_cast<std::uint32_t>(AudioClip::kMaxSampleRate)
                         ? AudioClip::kMaxSampleRate + 1
                         : static_cast<int>(rate);
  if (!CheckFormat(rateForCheck, p[11], reason)) return false;
  int small = p[28] & 15, large = p[28] >> 4;
  if (small < 6 || large > 13 || small > large || !(p[29] & 1)) {
    reason = "the Vorbis identification header is damaged";
    return false;
  }
  return true;
}

// The comment header: a vendor string and a list of comments, each with a length that must fit
// in what is left of the packet.
bool CheckComments(const std::vector<std::uint8_t>& p, std::string& reason) {
  reason = "the Vorbis comment header is damaged";
  if (!IsVorbisHeader(p, 3)) return false;
  std::size_t at = 7;
  auto take = [&](std::size_t n) {
    if (p.size() - at < n) return false;
    at += n;
    return true;
  };
  if (p.size() - at < 4) return false;
  std::uint32_t vendor = Le32(p.data() + at);
  if (!take(4) || !take(vendor)) return false;
  if (p.size() - at < 4) return false;
  std::uint32_t count = Le32(p.data() + at);
  if (!take(4)) return false;
  if (count > (p.size() - at) / 4) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (p.size() - at < 4) return false;
    std::uint32_t length = Le32(p.data() + at);
    if (!take(4) || !take(length)) return false;
  }
  if (p.size() - at < 1 || !(p[at] & 1)) return false;
  reason.clear();
  return true;
}

// Reads the bits of a packet least significant first, as Vorbis packs them; reading past the end
// fails and keeps failing.
class BitReader final {
 public:
  BitReader(const std::vector<std::uint8_t>& packet, std::size_t startByte)
      : data_(packet), total_(static_cast<std::uint64_t>(packet.size()) * 8) {
    bit_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(startByte) * 8, total_);
  }
  bool Read(int bits, std::uint32_t& value) {
    if (bits > 32 || !Has(1, bits)) return false;
    value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) {
      value |= static_cast<std::uint32_t>((data_[bit_ / 8] >> (bit_ % 8)) & 1u) << i;
    }
    return true;
  }
  // Moves past `count` fields of `bits` bits each; false when the packet is shorter.
  bool Skip(std::uint64_t count, int bits) {
    if (!Has(count, bits)) return false;
    bit_ += count * static_cast<std::uint64_t>(bits);
    return true;
  }

 private:
  bool Has(std::uint64_t count, int bits) const {
    return bits <= 0 || count <= (total_ - bit_) / static_cast<std::uint64_t>(bits);
  }
  const std::vector<std::uint8_t>& data_;
  std::uint64_t total_;
  std::uint64_t bit_;
};

int BitsFor(std::uint32_t v) {  // the number of bits needed to write v (Vorbis' ilog)
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Whether base^exponent <= limit, without overflow.
bool PowerAtMost(std::uint64_t base, std::uint64_t exponent, std::uint64_t limit) {
  std::uint64_t p = 1;
  for (std::uint64_t i = 0; i < exponent; ++i) {
    if (base != 0 && p > limit / base) return false;
    p *= base;
  }
  return p <= limit;
}

// The largest r with r^dimensions <= entries.
std::uint64_t Lookup1Values(std::uint64_t entries, std::uint64_t dimensions) {
  if (dimensions == 0) return entries;
  std::uint64_t lo = 0, hi = entries + 1;  // lo^dimensions <= entries < hi^dimensions
  while (hi - lo > 1) {
    std::uint64_t mid = lo + (hi - lo) / 2;
    (PowerAtMost(mid, dimensions, entries) ? lo : hi) = mid;
  }
  return lo;
}

// Walks the codebooks at the start of the setup header. The decoder sizes its tables from their
// entry and dimension counts with int arithmetic; a crafted header could make those products
// overflow, so they are bounded here, far above anything an encoder writes.
bool CheckCodebooks(const std::vector<std::uint8_t>& setup, std::string& reason) {
  constexpr std::uint64_t kMaxValues = std::uint64_t{1} << 24;
  reason = "the Vorbis setup header is damaged";
  BitReader bits(setup, 7);
  std::uint32_t count = 0;
  if (!bits.Read(8, count)) return false;
  for (std::uint32_t book = 0; book <= count; ++book) {
    std::uint32_t sync = 0, dimensions = 0, entries = 0, ordered = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dimensions) ||
        !bits.Read(24, entries) || !bits.Read(1, ordered)) {
      return false;
    }
    if (dimensions == 0 && entries != 0) return false;
    if (static_cast<std::uint64_t>(entries) * dimensions > kMaxValues) {
      reason = "the Vorbis setup header asks for oversized codebooks";
      return false;
    }
    if (ordered) {
      std::uint32_t length = 0, current = 0;
      if (!bits.Read(5, length)) return false;
      ++length;
      while (current < entries) {
        std::uint32_t n = 0;
        if (length > 32 || !bits.Read(BitsFor(entries - current), n)) return false;
        if (n > entries - current) return false;
        current += n;
        ++length;
      }
    } else {
      std::uint32_t sparse = 0;
      if (!bits.Read(1, sparse)) return false;
      for (std::uint32_t e = 0; e < entries; ++e) {
        std::uint32_t present = 1, length = 0;
        if (sparse && !bits.Read(1, present)) return false;
        if (present && !bits.Read(5, length)) return false;
      }
    }
    std::uint32_t lookup = 0;
    if (!bits.Read(4, lookup)) return false;
    if (lookup > 2) return false;
    if (lookup == 0) continue;
    std::uint32_t minimum = 0, delta = 0, valueBits = 0, sequence = 0;
    if (!bits.Read(32, minimum) || !bits.Read(32, delta) || !bits.Read(4, valueBits) ||
        !bits.Read(1, sequence)) {
      return false;
    }
    std::uint64_t values = lookup == 1 ? Lookup1Values(entries, dimensions)
                                       : static_cast<std::uint64_t>(entries) * dimensions;
    if (values == 0 || values > kMaxValues) return false;
    // The decoder finds that count in float and converts (count + 1)^dimensions to int; keep
    // that (with a step of float error to spare) within int.
    if (lookup == 1 && !PowerAtMost(values + 2, dimensions, 0x7FFFFFFF)) {
      reason = "the Vorbis setup header asks for oversized codebooks";
      return false;
    }
    if (!bits.Skip(values, static_cast<int>(valueBits) + 1)) return false;
  }
  reason.clear();
  return true;
}

}  // namespace

bool ParseOggVorbis(const std::uint8_t* data, std::size_t size, StreamInfo& info,
                    std::string& reason) {
  std::vector<std::vector<std::uint8_t>> headers;
  PageSummary pages;
  if (!CheckPages(data, size, 3, headers, pages, reason)) return false;
  if (!CheckIdentification(headers[0], reason) || !CheckComments(headers[1], reason)) {
    return false;
  }
  if (!IsVorbisHeader(headers[2], 5)) {
    reason = "the Vorbis setup header is damaged";
    return false;
  }
  if (!CheckCodebooks(headers[2], reason)) return false;
  if (size > static_cast<std::size_t>(0x7FFFFFFF)) {
    reason = "the Ogg file is too large";
    return false;
  }
  // Each audio packet gives at most half a long block of frames: a length beyond that is a
  // damaged granule position, which must not make a few bytes last for minutes.
  std::uint64_t audioPackets = pages.packets > 3 ? pages.packets - 3 : 0;
  std::uint64_t longBlock = std::uint64_t{1} << (headers[0][28] >> 4);
  if (pages.lastGranule > audioPackets * (longBlock / 2)) {
    reason = "the Ogg file's length (granule position) is damaged";
    return false;
  }
  if (pages.lastGranule > AudioClip::kMaxFrames) {
    reason = "the sound is longer than the 20 minutes a clip may last";
    return false;
  }
  info.sampleRate = static_cast<int>(Le32(headers[0].data() + 12));
  info.channels = headers[0][11];
  info.frames = static_cast<std::size_t>(pages.lastGranule);
  return true;
}

namespace {

std::int16_t ToPcm16(float sample) {
  if (!(sample == sample)) return 0;  // NaN
  float s = sample * 32768.0f;
  if (s < -32768.0f) s = -32768.0f;
  if (s > 32767.0f) s = 32767.0f;
  return static_cast<std::int16_t>(std::lrint(s));
}

}  // namespace

void InterleavePcm16(const float* const* planes, int channels, std::size_t frames,
                     std::int16_t* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight frames at a time. NaN is masked to silence first, as in the scalar form; clamping
  // before the conversion keeps huge values from turning into the integer that means "out of
  // range". The conversion rounds as lrint does.
  const __m128 scale = _mm_set1_ps(32768.0f);
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  auto load = [&](const float* p) {
    __m128 v = _mm_loadu_ps(p);
    v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
    return _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, scale), low), high);
  };
  auto store = [](std::int16_t* p, __m128 a, __m128 b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  };
  if (channels == 1) {
    for (; i + 8 <= frames; i += 8) store(out + i, load(planes[0] + i), load(planes[0] + i + 4));
  } else if (channels == 2) {
    for (; i + 8 <= frames; i += 8) {
      for (std::size_t half = 0; half < 8; half += 4) {
        __m128 l = load(planes[0] + i + half);
        __m128 r = load(planes[1] + i + half);
        store(out + 2 * (i + half), _mm_unpacklo_ps(l, r), _mm_unpackhi_ps(l, r));
      }
    }
  }
#endif
  for (; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          ToPcm16(planes[c][i]);
    }
  }
}

namespace {

class VorbisDecoder final : public FrameDecoder {
 public:
  VorbisDecoder(std::vector<char> arena, stb_vorbis* vorbis, int channels)
      : arena_(std::move(arena)),
        vorbis_(vorbis),
        channels_(channels),
        planes_(kPieceFrames * static_cast<std::size_t>(channels)) {
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
      pointers_[c] = planes_.data() + c * kPieceFrames;
    }
  }
  ~VorbisDecoder() override { stb_vorbis_close(vorbis_); }
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  std::size_t Read(std::int16_t* out, std::size_t maxFrames) override {
    std::size_t done = 0;
    // The decoder fills up to a piece of float planes per call, across its packets.
    while (done < maxFrames) {
      std::size_t want = std::min(maxFrames - done, kPieceFrames);
      int got = stb_vorbis_get_samples_float(vorbis_, channels_, pointers_.data(),
                                             static_cast<int>(want));
      if (got <= 0) {
        int error = stb_vorbis_get_error(vorbis_);
        if (error != VORBIS__no_error && failure_.empty()) {
          failure_ = Format("the Vorbis stream cannot be decoded (decoder error {0})", error);
        }
        break;
      }
      InterleavePcm16(pointers_.data(), channels_, static_cast<std::size_t>(got),
                      out + done * static_cast<std::size_t>(channels_));
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  bool Rewind() override { return stb_vorbis_seek_start(vorbis_) != 0; }

 private:
  static constexpr std::size_t kPieceFrames = 1024;  // a plane of it stays in the first cache
  std::vector<char> arena_;
  stb_vorbis* vorbis_;
  int channels_;
  std::vector<float> planes_;  // one piece per channel, one after the other
  std::array<float*, AudioClip::kMaxChannels> pointers_{};
};

}  // namespace

std::unique_ptr<FrameDecoder> OpenOggVorbis(const std::uint8_t* data, std::size_t size,
                                            int channels, std::string& reason) {
  // The decoder works inside one arena of ours rather than the heap: its error paths then leak
  // nothing, and no header can make it allocate more than the arena's cap. Open tells when the
  // arena is too small for the tables; the scratch space it takes while decoding comes from what
  // is left, and it does not check that allocation: its own estimate can fall short (residue type
  // 2 reads twice the span it plans for), so a fixed reserve above the worst case stays free.
  std::vector<char> arena;
  stb_vorbis* vorbis = nullptr;
  int stbError = 0;
  std::size_t bytes = kFirstArenaBytes;
  while (bytes <= kMaxArenaBytes) {
    arena.assign(bytes, 0);
    stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
    vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &stbError, &alloc);
    if (!vorbis) {
      if (stbError != VORBIS_outofmem) break;
      bytes *= 4;
      continue;
    }
    std::size_t tables = stb_vorbis_get_info(vorbis).setup_memory_required;
    if (bytes >= tables + kDecodeReserveBytes) break;
    stb_vorbis_close(vorbis);
    vorbis = nullptr;
    stbError = VORBIS_outofmem;
    bytes = tables + kDecodeReserveBytes;
  }
  if (!vorbis) {
    reason = stbError == VORBIS_outofmem
                 ? "the Vorbis stream needs more decoder memory than a clip may use"
                 : Format("the Vorbis stream cannot be decoded (decoder error {0})", stbError);
    return nullptr;
  }
  stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  if (info.channels != channels) {
    stb_vorbis_close(vorbis);
    reason = "the Vorbis stream changes its number of channels";
    return nullptr;
  }
  return std::make_unique<VorbisDecoder>(std::move(arena), vorbis, channels);
}

}  // namespace engine::audio_detail
