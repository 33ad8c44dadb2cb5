// Inputs for the audio tests: WAV files built byte by byte, tone clips, and Ogg page surgery.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

inline std::string DataPath(const std::string& file) {
  return std::string(PAIRS_AUDIO_TEST_DATA) + "/" + file;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put(Bytes& out, std::uint64_t v, int n, bool big) {
  for (int i = 0; i < n; ++i) {
    int shift = big ? 8 * (n - 1 - i) : 8 * i;
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

struct Chunk {
  std::string id;
  Bytes body;
  // The size written in the chunk header; -1 writes the body's real size.
  long long declaredSize = -1;
};

// A RIFF (or big-endian RIFX) WAVE file of the given chunks, each padded to an even length.
inline Bytes MakeRiff(const std::vector<Chunk>& chunks, bool big = false) {
  Bytes body;
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    Put(body, c.declaredSize < 0 ? c.body.size() : static_cast<std::uint64_t>(c.declaredSize), 4,
        big);
    body.insert(body.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2) body.push_back(0);
  }
  const char* magic = big ? "RIFX" : "RIFF";
  Bytes out(magic, magic + 4);
  Put(out, body.size() + 4, 4, big);
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct WavLayout {
  int format = 1;  // 1 integer PCM, 3 float, 6 A-law, 7 mu-law, anything else to test rejection
  int bits = 16;
  int channels = 1;
  std::uint32_t rate = 8000;
  bool big = false;
  bool extensible = false;
};

inline Chunk FmtChunk(const WavLayout& s) {
  Chunk c{"fmt ", {}};
  int bytes = s.bits / 8;
  Put(c.body, s.extensible ? 0xFFFE : s.format, 2, s.big);
  Put(c.body, s.channels, 2, s.big);
  Put(c.body, s.rate, 4, s.big);
  Put(c.body, static_cast<std::uint64_t>(s.rate) * s.channels * bytes, 4, s.big);
  Put(c.body, s.channels * bytes, 2, s.big);
  Put(c.body, s.bits, 2, s.big);
  if (s.extensible) {
    Put(c.body, 22, 2, s.big);
    Put(c.body, s.bits, 2, s.big);
    Put(c.body, s.channels == 2 ? 3 : 4, 4, s.big);
    Put(c.body, s.format, 2, s.big);
    const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    c.body.insert(c.body.end(), tail, tail + 14);
  }
  return c;
}

// Samples in [-1, 1], interleaved, in the integer or float encoding of `s` (companded data is
// written as raw bytes by the tests themselves).
inline Chunk DataChunk(const WavLayout& s, const std::vector<double>& samples) {
  Chunk c{"data", {}};
  for (double v : samples) {
    if (s.format == 3 && s.bits == 32) {
      float f = static_cast<float>(v);
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      Put(c.body, u, 4, s.big);
    } else if (s.format == 3 && s.bits == 64) {
      std::uint64_t u;
      std::memcpy(&u, &v, 8);
      Put(c.body, u, 8, s.big);
    } else if (s.bits == 8) {
      c.body.push_back(static_cast<std::uint8_t>(std::lround(v * 127) + 128));
    } else {
      double full = std::ldexp(1.0, s.bits - 1) - 1;
      auto q = static_cast<std::int64_t>(std::llround(v * full));
      Put(c.body, static_cast<std::uint64_t>(q), s.bits / 8, s.big);
    }
  }
  return c;
}

inline Bytes MakeWav(const WavLayout& s, const std::vector<double>& samples) {
  return MakeRiff({FmtChunk(s), DataChunk(s, samples)}, s.big);
}

// `frames` frames of a sine of `hz` at `amplitude`, the same in every channel.
inline std::vector<double> Sine(int frames, int channels, double hz, double rate,
                                double amplitude) {
  std::vector<double> out;
  for (int i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2 * M_PI * hz * i / rate);
    for (int c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

// A clip made in memory: a sine, or silence when `hz` is 0.
inline std::shared_ptr<engine::AudioClip> ToneClip(const std::string& name, int frames,
                                                   int rate = 48000, double hz = 440,
                                                   double amplitude = 0.25, int channels = 1) {
  std::vector<std::int16_t> samples;
  for (double v : Sine(frames, channels, hz, rate, amplitude)) {
    samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
  }
  return std::make_shared<engine::AudioClip>(name, rate, channels, std::move(samples));
}

// Ogg pages of a file: where each starts, its length and where its body starts.
struct OggPage {
  std::size_t offset, length, body;
};

inline std::vector<OggPage> OggPages(const Bytes& d) {
  std::vector<OggPage> pages;
  std::size_t at = 0;
  while (at + 27 <= d.size() && std::memcmp(&d[at], "OggS", 4) == 0) {
    std::size_t segments = d[at + 26], body = 0;
    if (at + 27 + segments > d.size()) break;
    for (std::size_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    std::size_t length = 27 + segments + body;
    if (at + length > d.size()) break;
    pages.push_back({at, length, at + 27 + segments});
    at += length;
  }
  return pages;
}

// Rewrites the checksum of every page, so that a deliberate change inside a page reaches the
// checks behind the checksum.
inline void FixOggChecksums(Bytes& d) {
  for (const OggPage& p : OggPages(d)) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < p.length; ++i) {
      std::uint8_t byte = (i >= 22 && i < 26) ? 0 : d[p.offset + i];
      crc ^= static_cast<std::uint32_t>(byte) << 24;
      for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) d[p.offset + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
}

inline void PutLe32(Bytes& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace audiotest
