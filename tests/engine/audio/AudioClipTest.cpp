// Loading clips: every WAV encoding we read, Ogg Vorbis, bad files that must give an error
// naming the file instead of a crash, and clips that stay encoded until they are read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/Decoders.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/TempContent.h"
#include "third_party/stb/StbVorbisConfig.h"

using namespace engine;
using namespace audiotest;

namespace {

std::shared_ptr<AudioClip> Decode(const Bytes& bytes, std::string* error = nullptr) {
  std::string ignored;
  return DecodeAudioClip("sample", bytes.data(), bytes.size(), error ? error : &ignored);
}

struct EncodingCase {
  const char* label;
  WavLayout layout;
  int tolerance;  // in 16-bit steps
};

class WavEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(WavEncodingTest, DecodesToTheSameSixteenBitSamples) {
  const EncodingCase& c = GetParam();
  WavLayout layout = c.layout;
  layout.channels = 2;
  layout.rate = 22050;
  // Left and right differ, so a swapped or shifted channel shows.
  std::vector<double> samples;
  for (int i = 0; i < 300; ++i) {
    samples.push_back(0.8 * std::sin(i * 0.1));
    samples.push_back(-0.5 * std::cos(i * 0.07));
  }
  std::string error;
  auto clip = Decode(MakeWav(layout, samples), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->SampleRate(), 22050);
  EXPECT_EQ(clip->Channels(), 2);
  ASSERT_EQ(clip->FrameCount(), 300u);
  EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 300.0 / 22050);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_NEAR(clip->Samples()[i], samples[i] * 32767, c.tolerance) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, WavEncodingTest,
    ::testing::Values(EncodingCase{"pcm8", {1, 8}, 340}, EncodingCase{"pcm16", {1, 16}, 1},
                      EncodingCase{"pcm24", {1, 24}, 2}, EncodingCase{"pcm32", {1, 32}, 2},
                      EncodingCase{"float32", {3, 32}, 1}, EncodingCase{"float64", {3, 64}, 1},
                      EncodingCase{"extensible24", {1, 24, 1, 0, false, true}, 2},
                      EncodingCase{"extensibleFloat", {3, 32, 1, 0, false, true}, 1},
                      EncodingCase{"rifx16", {1, 16, 1, 0, true}, 1},
                      EncodingCase{"rifx24Extensible", {1, 24, 1, 0, true, true}, 2},
                      EncodingCase{"rifxFloat64", {3, 64, 1, 0, true}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WavDecoding, CompandedSamplesExpandAsG711) {
  // Reference values: the expansions of these bytes by an independent tool.
  struct Case {
    int format;
    std::vector<std::uint8_t> bytes;
    std::vector<int> expected;
  };
  for (const Case& c : {Case{7, {0x80, 0x00, 0xFF, 0x7F, 0x8F}, {32124, -32124, 0, 0, 16764}},
                        Case{6, {0xD5, 0x55, 0xAA, 0x2A, 0x80}, {8, -8, 32256, -32256, 5504}}}) {
    WavLayout layout{c.format, 8};
    auto clip = Decode(MakeRiff({FmtChunk(layout), Chunk{"data", c.bytes}}));
    ASSERT_TRUE(clip) << c.format;
    ASSERT_EQ(clip->FrameCount(), c.bytes.size());
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      EXPECT_EQ(clip->Samples()[i], c.expected[i]) << "format " << c.format << " byte " << i;
    }
  }
}

TEST(WavDecoding, FloatOutsideTheRangeIsClippedAndNaNIsSilence) {
  WavLayout layout{3, 32};
  auto clip = Decode(MakeWav(layout, {1.5, -2.0, std::nan("")}));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Samples(), (std::vector<std::int16_t>{32767, -32767, 0}));
}

TEST(WavDecoding, ChunkLayoutsOtherWritersProduce) {
  WavLayout layout;
  Chunk fmt = FmtChunk(layout);
  Chunk data = DataChunk(layout, {0.5, -0.5, 0.25});
  Chunk oddInfo{"LIST", {'I', 'N', 'F', 'O', 'x'}};  // odd length: a pad byte follows
  std::vector<std::int16_t> expected{16384, -16384, 8192};

  // Extra chunks, an odd-sized one, and the data before the format.
  auto clip = Decode(MakeRiff({oddInfo, data, Chunk{"fact", {3, 0, 0, 0}}, fmt}));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Samples(), expected);

  // Sizes left as placeholders by a writer that could not seek back: the data runs to the end.
  Chunk streamed = data;
  streamed.declaredSize = 0x7FFFF000;
  Bytes bytes = MakeRiff({fmt, streamed});
  PutLe32(bytes, 4, 0x7FFFF024);
  clip = Decode(bytes);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Samples(), expected);

  // A partial last frame is dropped.
  WavLayout stereo;
  stereo.channels = 2;
  clip = Decode(MakeRiff({FmtChunk(stereo), DataChunk(stereo, {0.5, 0.5, 0.5})}));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->FrameCount(), 1u);
}

TEST(WavDecoding, UnsupportedOrBrokenFilesAreRejectedWithAReason) {
  WavLayout mono;
  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;
  };
  auto with = [&](auto change) {
    WavLayout l = mono;
    change(l);
    return MakeWav(l, {0.1, 0.2});
  };
  Bytes noData = MakeRiff({FmtChunk(mono)});
  Bytes noFormat = MakeRiff({DataChunk(mono, {0.1})});
  Bytes shortFormat = MakeRiff({Chunk{"fmt ", {1, 0, 1, 0}}, DataChunk(mono, {0.1})});
  Bytes notWave = MakeWav(mono, {0.1});
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WAV or Ogg Vorbis file"},
      {"riff only", Bytes{'R', 'I', 'F', 'F', 0, 0}, "truncated"},
      {"not wave", notWave, "not a WAV file"},
      {"no data", noData, "no data chunk"},
      {"no format", noFormat, "no fmt chunk"},
      {"short format", shortFormat, "fmt chunk is truncated"},
      {"three channels", with([](WavLayout& l) { l.channels = 3; }), "3 channels"},
      {"no channels", with([](WavLayout& l) { l.channels = 0; }), "0 channels"},
      {"rate zero", with([](WavLayout& l) { l.rate = 0; }), "sample rate 0 Hz"},
      {"rate huge", with([](WavLayout& l) { l.rate = 0xFFFFFFFF; }), "sample rate 4294967295"},
      {"12-bit", with([](WavLayout& l) { l.bits = 12; }), "12-bit integer"},
      {"16-bit float", with([](WavLayout& l) { l.format = 3; }), "16-bit float"},
      {"adpcm", with([](WavLayout& l) { l.format = 2; }), "encoding 2 is not supported"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Decode(c.bytes, &error)) << c.label;
    EXPECT_NE(error.find("'sample'"), std::string::npos) << c.label << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
  }
}

TEST(WavDecoding, EveryPrefixOfAFileIsSafe) {
  Bytes whole = MakeWav(WavLayout{1, 16, 2, 8000}, Sine(40, 2, 440, 8000, 0.5));
  std::size_t headerBytes = whole.size() - 40 * 4;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    std::string error;
    auto clip = Decode(prefix, &error);
    if (n < headerBytes) {
      EXPECT_FALSE(clip) << n;
      EXPECT_FALSE(error.empty()) << n;
    } else {
      // A cut inside the samples keeps the whole frames before it.
      ASSERT_TRUE(clip) << n << ": " << error;
      EXPECT_EQ(clip->FrameCount(), (n - headerBytes) / 4) << n;
    }
  }
}

// ---- Ogg Vorbis ----

TEST(OggDecoding, DecodesMonoAndStereoFilesToTheirLengthAndPitch) {
  struct Case {
    const char* file;
    int rate, channels;
    std::size_t frames;
  };
  for (const Case& c :
       {Case{"tone440-mono-8k.ogg", 8000, 1, 2000}, Case{"tone440-left-22k.ogg", 22050, 2, 6615}}) {
    std::string error;
    auto clip = LoadAudioClip(DataPath(c.file), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Name(), std::string(c.file).substr(0, std::string(c.file).size() - 4));
    EXPECT_EQ(clip->SampleRate(), c.rate);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->FrameCount(), c.frames);
    // A 440 Hz tone crosses zero upwards about 440 times a second; the right channel of the
    // stereo file is silent, so a channel mix-up shows too.
    int crossings = 0;
    double right = 0;
    const auto& s = clip->Samples();
    for (std::size_t i = 1; i < clip->FrameCount(); ++i) {
      std::size_t at = i * static_cast<std::size_t>(c.channels);
      if (s[at - static_cast<std::size_t>(c.channels)] < 0 && s[at] >= 0) ++crossings;
      if (c.channels == 2) right = std::max(right, std::abs(static_cast<double>(s[at + 1])));
    }
    EXPECT_NEAR(crossings / clip->LengthSeconds(), 440, 10) << c.file;
    EXPECT_LT(right, 200) << c.file;
  }
}

// Our conversion of the decoder's floats against the decoder's own 16-bit output: the same
// frames, in the same order, each within a step (the two round halves differently).
TEST(OggDecoding, SamplesMatchTheDecodersOwnSixteenBitOutput) {
  for (const char* file : {"tone440-mono-8k.ogg", "tone440-left-22k.ogg"}) {
    Bytes bytes = ReadFile(DataPath(file));
    int channels = 0, rate = 0;
    short* reference = nullptr;
    int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels,
                                          &rate, &reference);
    ASSERT_GT(frames, 0) << file;
    std::string error;
    auto clip = LoadAudioClip(DataPath(file), &error);
    ASSERT_TRUE(clip) << error;
    const auto& ours = clip->Samples();
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(ours[i] - reference[i]));
    std::free(reference);
    EXPECT_LE(worst, 1) << file;
  }
}

// The conversion for every frame count around the eight-frame steps, mono and stereo: each
// value rounds to the nearest step, ties to even, anything past full scale (infinity included)
// is held at an end, and NaN is silence.
TEST(PcmConversion, RoundsHoldsAndInterleavesWhateverTheLength) {
  const float inf = std::numeric_limits<float>::infinity();
  const float step = 1.0f / 32768.0f;
  const std::vector<std::pair<float, std::int16_t>> table = {
      {0.0f, 0},          {1.0f, 32767},    {-1.0f, -32768},     {1.5f, 32767},
      {-7.0f, -32768},    {1e30f, 32767},   {-inf, -32768},      {inf, 32767},
      {std::nanf(""), 0}, {0.5f * step, 0}, {1.5f * step, 2},    {2.5f * step, 2},
      {-1.5f * step, -2}, {0.3f * step, 0}, {100.7f * step, 101}};
  for (int channels : {1, 2}) {
    for (std::size_t frames = 1; frames <= 19; ++frames) {
      std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels));
      std::vector<std::int16_t> expected;
      for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < planes.size(); ++c) {
          // The right channel walks the table backwards, so a swap of channels shows.
          const auto& [in, out] =
              table[c == 0 ? i % table.size() : table.size() - 1 - i % table.size()];
          planes[c].push_back(in);
          expected.push_back(out);
        }
      }
      std::vector<const float*> pointers;
      for (const auto& p : planes) pointers.push_back(p.data());
      std::vector<std::int16_t> out(expected.size() + 1, 12345);
      audio_detail::InterleavePcm16(pointers.data(), channels, frames, out.data());
      EXPECT_EQ(out.back(), 12345) << "wrote past the end";
      out.pop_back();
      EXPECT_EQ(out, expected) << channels << " channel(s), " << frames << " frames";
    }
  }
}

TEST(OggDecoding, DamagedFilesAreRejected) {
  Bytes good = ReadFile(DataPath("tone440-mono-8k.ogg"));
  ASSERT_GT(good.size(), 100u);
  std::vector<OggPage> pages = OggPages(good);
  ASSERT_GE(pages.size(), 3u);
  const std::size_t comment = pages[1].body;  // the comment packet opens the second page

  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  auto changed = [&](auto change, bool fixChecksums = true) {
    Bytes b = good;
    change(b);
    if (fixChecksums) FixOggChecksums(b);
    return b;
  };
  cases.push_back({"one flipped bit",
                   changed([&](Bytes& b) { b[pages[2].body + 3] ^= 0x10; }, false), "checksum"});
  cases.push_back({"cut short", Bytes(good.begin(), good.end() - 10), "truncated"});
  cases.push_back({"garbage after the end", changed([](Bytes& b) {
                     b.insert(b.end(), {'x', 'y', 'z'});
                   }),
                   "after the end of its stream"});
  cases.push_back({"no page where one should start",
                   changed([&](Bytes& b) { b[pages[2].offset + 3] = 'X'; }), "damaged"});
  cases.push_back({"second stream",
                   changed([&](Bytes& b) { b.insert(b.end(), good.begin(), good.end()); }),
                   "after the end of its stream"});
  cases.push_back({"missing page", changed([&](Bytes& b) {
                     b.erase(b.begin() + static_cast<std::ptrdiff_t>(pages[1].offset),
                             b.begin() +
                                 static_cast<std::ptrdiff_t>(pages[1].offset + pages[1].length));
                   }),
                   "misses a page"});
  cases.push_back(
      {"five channels", changed([&](Bytes& b) { b[pages[0].body + 11] = 5; }), "5 channels"});
  cases.push_back({"vendor longer than the packet",
                   changed([&](Bytes& b) { PutLe32(b, comment + 7, 0xFFFFFFF0u); }),
                   "comment header is damaged"});
  cases.push_back({"more comments than bytes", changed([&](Bytes& b) {
                     std::uint32_t vendor = b[comment + 7] | b[comment + 8] << 8;
                     PutLe32(b, comment + 11 + vendor, 0x20000001u);
                   }),
                   "comment header is damaged"});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Decode(c.bytes, &error)) << c.label;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
    // Loading without decoding checks as much: every page and header.
    error.clear();
    EXPECT_FALSE(ReadAudioClip("sample", c.bytes, &error)) << c.label;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
  }
}

TEST(OggDecoding, OversizedCodebooksAreRejectedBeforeDecoding) {
  // Dimensions and entries at their maximum: the decoder's table sizes would overflow.
  Bytes b = ReadFile(DataPath("tone440-mono-8k.ogg"));
  std::vector<OggPage> pages = OggPages(b);
  ASSERT_GE(pages.size(), 2u);
  std::size_t comment = pages[1].body;
  // The comment packet's length from its lacing values, then the setup packet right after it.
  std::size_t length = 0, lacing = pages[1].offset + 27;
  while (b[lacing] == 255) length += b[lacing++];
  length += b[lacing];
  std::size_t setup = comment + length;
  ASSERT_EQ(b[setup], 5);
  ASSERT_EQ(b[setup + 8], 0x42);  // the first codebook's sync pattern
  for (int i = 11; i <= 15; ++i) b[setup + static_cast<std::size_t>(i)] = 0xFF;
  FixOggChecksums(b);
  std::string error;
  EXPECT_FALSE(Decode(b, &error));
  EXPECT_NE(error.find("oversized codebooks"), std::string::npos) << error;
}

TEST(OggDecoding, CutsAndRandomChangesNeverCrash) {
  // The page checksums are rewritten after each change, so the changes reach the decoder itself.
  std::mt19937 random(20240611);
  for (const char* file : {"tone440-mono-8k.ogg", "tone440-left-22k.ogg"}) {
    Bytes good = ReadFile(DataPath(file));
    for (std::size_t n = 0; n < good.size(); n += 7) {
      std::string error;
      auto clip =
          Decode(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), &error);
      if (!clip) {
        EXPECT_FALSE(error.empty()) << n;
      }
    }
    for (int round = 0; round < 400; ++round) {
      Bytes b = good;
      int changes = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < changes; ++k) {
        b[random() % b.size()] = static_cast<std::uint8_t>(random());
      }
      FixOggChecksums(b);
      std::string error;
      auto clip = Decode(b, &error);
      if (clip) {
        EXPECT_LE(clip->FrameCount(), AudioClip::kMaxFrames);
      } else {
        EXPECT_FALSE(error.empty()) << round;
      }
    }
  }
}

// ---- Clips kept encoded ----

// The samples of every pass a reader gives, read in pieces of `piece` frames.
std::vector<std::int16_t> ReadAll(AudioClipReader& reader, std::size_t piece) {
  const AudioClip& clip = reader.clip();
  std::vector<std::int16_t> out;
  std::vector<std::int16_t> buffer(piece * static_cast<std::size_t>(clip.Channels()));
  while (std::size_t got = reader.Read(buffer.data(), piece)) {
    out.insert(out.end(), buffer.begin(),
               buffer.begin() +
                   static_cast<std::ptrdiff_t>(got * static_cast<std::size_t>(clip.Channels())));
  }
  return out;
}

// Sets the granule position of the file's last page, with its checksum fixed.
void SetLastGranule(Bytes& b, std::uint64_t granule) {
  std::vector<OggPage> pages = OggPages(b);
  for (int i = 0; i < 8; ++i) {
    b[pages.back().offset + 6 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(granule >> (8 * i));
  }
  FixOggChecksums(b);
}

TEST(EncodedClip, LengthComesFromTheHeadersAndSamplesAreDecodedOnlyWhenAsked) {
  struct Case {
    const char* label;
    Bytes bytes;
  };
  WavLayout stereo24{1, 24, 2, 22050};
  const Case cases[] = {{"ogg mono", ReadFile(DataPath("tone440-mono-8k.ogg"))},
                        {"ogg stereo", ReadFile(DataPath("tone440-left-22k.ogg"))},
                        {"wav 24-bit stereo", MakeWav(stereo24, Sine(3001, 2, 440, 22050, 0.5))}};
  for (const Case& c : cases) {
    std::string error;
    auto whole = Decode(c.bytes, &error);
    ASSERT_TRUE(whole) << c.label << ": " << error;
    auto clip = ReadAudioClip("kept", c.bytes, &error);
    ASSERT_TRUE(clip) << c.label << ": " << error;
    EXPECT_FALSE(clip->decoded()) << c.label;
    EXPECT_EQ(clip->SampleRate(), whole->SampleRate()) << c.label;
    EXPECT_EQ(clip->Channels(), whole->Channels()) << c.label;
    EXPECT_EQ(clip->FrameCount(), whole->FrameCount()) << c.label;
    EXPECT_FALSE(clip->decoded()) << c.label << ": the length needs no decoding";

    // Pieces of any size, again after a rewind, give the samples of the whole decode.
    AudioClipReader reader(clip);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{333}, std::size_t{4096}, std::size_t{100000}}) {
      reader.Rewind();
      EXPECT_EQ(ReadAll(reader, piece), whole->Samples()) << c.label << " in pieces of " << piece;
      EXPECT_TRUE(reader.AtEnd());
    }
    EXPECT_FALSE(clip->decoded()) << c.label << ": a reader leaves the clip encoded";
    EXPECT_EQ(clip->Samples(), whole->Samples()) << c.label;
    EXPECT_TRUE(clip->decoded()) << c.label;
  }
}

TEST(EncodedClip, DataShortOfItsHeadersPlaysOutInSilenceAfterOneWarning) {
  Bytes b = ReadFile(DataPath("tone440-mono-8k.ogg"));
  // The stream holds 2000 frames in 9 packets of at most 256 frames: 2300 is a length it could
  // have, but does not.
  SetLastGranule(b, 2300);
  auto reference = Decode(ReadFile(DataPath("tone440-mono-8k.ogg")));
  ASSERT_TRUE(reference);

  LogCapture log;
  std::string error;
  auto clip = ReadAudioClip("long", b, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->FrameCount(), 2300u);
  const std::vector<std::int16_t>& s = clip->Samples();
  ASSERT_EQ(s.size(), 2300u);
  EXPECT_TRUE(std::equal(reference->Samples().begin(), reference->Samples().end(), s.begin()));
  // Without the true length to cut it at, the decoder gives its last packet whole: 2048 frames.
  EXPECT_TRUE(std::all_of(s.begin() + 2048, s.end(), [](std::int16_t v) { return v == 0; }));
  AudioClipReader again(clip);
  again.Read(std::vector<std::int16_t>(2300).data(), 2300);
  EXPECT_EQ(log.CountContaining("'long'", LogLevel::Warning), 1) << "one warning per clip";

  // Decoding at once takes the shortfall for the damage it is.
  EXPECT_FALSE(Decode(b, &error));
  EXPECT_NE(error.find("after 2048 of the 2300 frames"), std::string::npos) << error;

  // A length no packet count could reach is refused at load.
  SetLastGranule(b, 2305);
  EXPECT_FALSE(ReadAudioClip("huge", b, &error));
  EXPECT_NE(error.find("granule position"), std::string::npos) << error;
}

// ---- Files ----

TEST(AudioClipFiles, LoadsByPathAndNamesTheClipAfterTheFile) {
  // A folder of this process's own, so that suites running side by side do not share it.
  testsupport::TempContent tmp;
  const std::filesystem::path dir = tmp.dir();
  std::filesystem::path file = dir / "click.sound.wav";
  Bytes bytes = MakeWav(WavLayout{}, {0.5, 0.5});
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  std::string error;
  auto clip = LoadAudioClip(file.string(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->Name(), "click.sound");
  EXPECT_EQ(clip->FrameCount(), 2u);
  EXPECT_FALSE(clip->decoded());

  for (const std::string& bad : {(dir / "missing.wav").string(), dir.string()}) {
    error.clear();
    EXPECT_FALSE(LoadAudioClip(bad, &error));
    EXPECT_NE(error.find("'" + bad + "'"), std::string::npos) << error;
  }
  EXPECT_FALSE(LoadAudioClip((dir / "missing.ogg").string(), nullptr));  // no text wanted
}

TEST(AudioClipFiles, NamesComeFromTheFileName) {
  EXPECT_EQ(AudioClipNameFromPath("content/sounds/click.wav"), "click");
  EXPECT_EQ(AudioClipNameFromPath("C:\\sounds\\pop.ogg"), "pop");
  EXPECT_EQ(AudioClipNameFromPath("noext"), "noext");
  EXPECT_EQ(AudioClipNameFromPath("dir.v2/.hidden"), ".hidden");
}

TEST(AudioClip, UnusableValuesAreKeptInRange) {
  AudioClip clip("odd", 10, 7, {1, 2, 3});
  EXPECT_EQ(clip.SampleRate(), AudioClip::kMinSampleRate);
  EXPECT_EQ(clip.Channels(), 2);
  EXPECT_EQ(clip.FrameCount(), 1u);
  EXPECT_NE(clip.Serial(), AudioClip("other", 8000, 1, {}).Serial());
}

}  // namespace
