// Integrity of the generated default content pack: every listed file is there with its bytes,
// decodes, has the promised size or length, and the voice sets and loudness levels hold.
#include <gtest/gtest.h>
#include <sodium.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "third_party/stb/StbVorbisConfig.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

std::string Sha256Hex(const std::vector<std::uint8_t>& data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, data.data(), data.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Decoded audio as float frames, interleaved.
struct Sound {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;
  std::size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// The pack's WAV files are plain 16-bit PCM; anything else is a fault of the generator.
bool DecodeWav(const std::vector<std::uint8_t>& d, Sound& out) {
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
      std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  bool haveFormat = false;
  for (std::size_t pos = 12; pos + 8 <= d.size();) {
    std::uint32_t size = Le32(&d[pos + 4]);
    const std::uint8_t* body = &d[pos + 8];
    if (pos + 8 + size > d.size()) return false;
    if (std::memcmp(&d[pos], "fmt ", 4) == 0 && size >= 16) {
      int format = body[0] | (body[1] << 8);
      out.channels = body[2] | (body[3] << 8);
      out.rate = static_cast<int>(Le32(body + 4));
      int bits = body[14] | (body[15] << 8);
      if (format != 1 || bits != 16) return false;
      haveFormat = true;
    } else if (std::memcmp(&d[pos], "data", 4) == 0 && haveFormat) {
      out.samples.resize(size / 2);
      for (std::size_t i = 0; i < out.samples.size(); ++i) {
        std::int16_t v = static_cast<std::int16_t>(body[2 * i] | (body[2 * i + 1] << 8));
        out.samples[i] = v / 32768.0f;
      }
      return out.channels > 0;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

bool DecodeOgg(const std::vector<std::uint8_t>& d, Sound& out) {
  short* pcm = nullptr;
  int frames = stb_vorbis_decode_memory(d.data(), static_cast<int>(d.size()), &out.channels,
                                        &out.rate, &pcm);
  if (frames <= 0 || !pcm) return false;
  out.samples.assign(pcm, pcm + static_cast<std::size_t>(frames) * out.channels);
  for (float& s : out.samples) s /= 32768.0f;
  std::free(pcm);
  return true;
}

// ITU-R BS.1770 loudness at 48 kHz: K-weighting, 400 ms blocks every 100 ms, absolute gate at
// -70 LUFS, relative gate 10 LU below. A clip shorter than one block is one block by itself.
double Loudness(const Sound& s) {
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double Step(double x) {
      double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  const std::size_t frames = s.Frames();
  std::vector<double> power(frames, 0.0);
  for (int c = 0; c < s.channels; ++c) {
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                 0.73248077421585};
    Biquad highpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    for (std::size_t i = 0; i < frames; ++i) {
      double y = highpass.Step(shelf.Step(s.samples[i * s.channels + c]));
      power[i] += y * y;
    }
  }
  auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
  const std::size_t step = 4800;
  std::vector<double> steps;
  for (std::size_t i = 0; i + step <= frames; i += step) {
    double sum = 0;
    for (std::size_t j = i; j < i + step; ++j) sum += power[j];
    steps.push_back(sum);
  }
  if (steps.size() < 4) {
    double sum = 0;
    for (double p : power) sum += p;
    return lufs(sum / std::max<std::size_t>(1, frames));
  }
  std::vector<double> blocks;
  for (std::size_t i = 0; i + 4 <= steps.size(); ++i) {
    double b = (steps[i] + steps[i + 1] + steps[i + 2] + steps[i + 3]) / (4.0 * step);
    if (lufs(b) > -70.0) blocks.push_back(b);
  }
  if (blocks.empty()) return -INFINITY;
  double mean = 0;
  for (double b : blocks) mean += b;
  double relative = lufs(mean / blocks.size()) - 10.0;
  double sum = 0;
  int count = 0;
  for (double b : blocks) {
    if (lufs(b) > relative) {
      sum += b;
      ++count;
    }
  }
  return lufs(sum / count);
}

// RGBA pixels of a PNG, or nothing when it does not decode.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

bool DecodePng(const std::vector<std::uint8_t>& d, Pixels& out) {
  int n = 0;
  unsigned char* px =
      stbi_load_from_memory(d.data(), static_cast<int>(d.size()), &out.width, &out.height, &n, 4);
  if (!px) return false;
  out.rgba.assign(px, px + static_cast<std::size_t>(out.width) * out.height * 4);
  stbi_image_free(px);
  return true;
}

double PeakDb(const Sound& s) {
  float peak = 0;
  for (float v : s.samples) peak = std::max(peak, std::fabs(v));
  return 20.0 * std::log10(std::max(peak, 1e-9f));
}

class ContentPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GE(sodium_init(), 0);
    // The environment names the pack; the build's own pack is the fallback.
    const char* dir = std::getenv("PAIRS_CONTENT_DIR");
    root = dir && *dir ? dir : PAIRS_CONTENT_DIR_OF_BUILD;
    std::ifstream in(root / "manifest.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    manifest = json::parse(text, nullptr, false);
  }

  void SetUp() override {
    ASSERT_FALSE(root.empty()) << "PAIRS_CONTENT_DIR is not set";
    ASSERT_TRUE(manifest.is_object()) << "no readable manifest.json in " << root;
    ASSERT_TRUE(manifest["files"].is_array());
  }

  static std::vector<json> FilesOfKind(const std::string& kind) {
    std::vector<json> out;
    for (const json& f : manifest["files"]) {
      if (f.value("kind", "") == kind) out.push_back(f);
    }
    return out;
  }

  static const json* Entry(const std::string& path) {
    for (const json& f : manifest["files"]) {
      if (f.value("path", "") == path) return &f;
    }
    return nullptr;
  }

  static Sound Decode(const std::string& rel) {
    Sound s;
    auto bytes = ReadBytes(root / rel);
    bool ok = rel.ends_with(".wav") ? DecodeWav(bytes, s) : DecodeOgg(bytes, s);
    EXPECT_TRUE(ok) << rel << " does not decode";
    return s;
  }

  static inline fs::path root;
  static inline json manifest;
};

TEST_F(ContentPack, EveryFileIsListedWithItsBytesAndNothingUnlisted) {
  std::set<std::string> listed;
  for (const json& f : manifest["files"]) {
    const std::string rel = f.value("path", "");
    listed.insert(rel);
    auto bytes = ReadBytes(root / rel);
    ASSERT_TRUE(fs::is_regular_file(root / rel)) << rel;
    EXPECT_EQ(bytes.size(), f.value("bytes", std::size_t{0})) << rel;
    EXPECT_EQ(Sha256Hex(bytes), f.value("sha256", "")) << rel;
  }
  // The authored folders are links into the source tree and not part of the generated pack.
  for (const char* generated : {"sprites", "audio", "fonts"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / generated)) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), root).generic_string();
      EXPECT_TRUE(listed.count(rel)) << rel << " is in the pack but not in the manifest";
    }
  }
  EXPECT_TRUE(listed.count("NOTICE"));
}

TEST_F(ContentPack, TotalSizeStaysUnderFiveMegabytes) {
  std::uintmax_t total = fs::file_size(root / "manifest.json");
  for (const json& f : manifest["files"]) total += fs::file_size(root / f.value("path", ""));
  EXPECT_LT(total, 5'000'000u);
}

TEST_F(ContentPack, PicturesDecodeAtTheirListedSize) {
  int pictures = 0;
  for (const json& f : manifest["files"]) {
    const std::string rel = f.value("path", "");
    if (!rel.ends_with(".png")) continue;
    ++pictures;
    Pixels px;
    ASSERT_TRUE(DecodePng(ReadBytes(root / rel), px)) << rel << ": " << stbi_failure_reason();
    EXPECT_EQ(px.width, f.value("width", -1)) << rel;
    EXPECT_EQ(px.height, f.value("height", -1)) << rel;
    // A sprite that is transparent everywhere is a broken render.
    bool visible = false;
    for (std::size_t i = 3; i < px.rgba.size() && !visible; i += 4) visible = px.rgba[i] > 0;
    EXPECT_TRUE(visible) << rel << " is empty";
  }
  EXPECT_GT(pictures, 0);
}

TEST_F(ContentPack, CardsHaveAtLeastTwentyDistinctFacesOfOneSizeAndABack) {
  auto faces = FilesOfKind("card_face");
  EXPECT_GE(faces.size(), 20u);
  std::set<std::string> hashes;
  for (const json& f : faces) {
    hashes.insert(f.value("sha256", ""));
    EXPECT_EQ(f.value("width", 0), faces[0].value("width", -1)) << f.value("path", "");
    EXPECT_EQ(f.value("height", 0), faces[0].value("height", -1)) << f.value("path", "");
  }
  EXPECT_EQ(hashes.size(), faces.size()) << "two card faces are the same picture";
  const json* back = Entry("sprites/cards/back.png");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ((*back)["width"], faces[0]["width"]);
  EXPECT_EQ((*back)["height"], faces[0]["height"]);
  ASSERT_TRUE(manifest["sets"]["cards"].is_array());
  EXPECT_EQ(manifest["sets"]["cards"].size(), faces.size());
}

// A child must not take one card for another, nor a card for a player: no card shows a player's
// avatar, and of each group of subjects that look alike (red round fruit and a red spotted
// beetle; orange cat-like faces) a pack has one at most.
TEST_F(ContentPack, CardsCannotBeTakenForEachOtherOrForAPlayer) {
  std::set<std::string> cards, avatars;
  for (const json& f : FilesOfKind("card_face")) cards.insert(f.value("emoji", ""));
  for (const json& f : FilesOfKind("avatar")) avatars.insert(f.value("emoji", ""));
  EXPECT_EQ(avatars.size(), 2u);
  EXPECT_FALSE(cards.count("")) << "every card face names its emoji";
  for (const std::string& a : avatars) EXPECT_FALSE(cards.count(a)) << a << " is a player's avatar";
  const std::vector<std::vector<std::string>> lookalikes = {
      {"red-apple", "strawberry", "cherries", "lady-beetle"},
      {"cat-face", "fox", "lion", "tiger-face"}};
  for (const auto& group : lookalikes) {
    int inPack = 0;
    for (const std::string& subject : group) inPack += static_cast<int>(cards.count(subject));
    EXPECT_LE(inPack, 1) << "look alike: " << group[0] << ", " << group[1] << ", ...";
  }
}

TEST_F(ContentPack, ScreensAndSlotsHaveTheirPicturesAndSounds) {
  const std::string bg[] = {"startup", "home", "game", "final"};
  const std::string ui[] = {"play",
                            "one_player",
                            "two_players",
                            "table_small",
                            "table_medium",
                            "table_large",
                            "home",
                            "replay",
                            "panel0",
                            "panel1",
                            "avatar0",
                            "avatar1",
                            "turn_marker",
                            "crown",
                            "white",
                            "menu",
                            "menu_close",
                            "avatar_signed_in",
                            "avatar_signed_out",
                            "menu_bar",
                            "field",
                            "wide_login",
                            "wide_logout",
                            "wide_register",
                            "gate_key",
                            "gate_card"};
  for (const auto& name : bg) EXPECT_NE(Entry("sprites/bg/" + name + ".png"), nullptr) << name;
  for (const auto& name : ui) EXPECT_NE(Entry("sprites/ui/" + name + ".png"), nullptr) << name;
  for (const char* path :
       {"sprites/arm/arm0.png", "sprites/arm/arm1.png", "sprites/jingle/title.png",
        "audio/sfx/click.wav", "audio/sfx/uncover.wav", "audio/sfx/match.wav", "audio/sfx/miss.wav",
        "audio/sfx/jingle.ogg", "audio/music/home.ogg", "audio/music/game.ogg",
        "sprites/fx/confetti_0.png"}) {
    EXPECT_NE(Entry(path), nullptr) << path;
  }
  for (const json& bg : FilesOfKind("background")) {
    EXPECT_EQ(bg.value("width", 0) * 9, bg.value("height", 0) * 16) << bg.value("path", "");
  }
}

// The overlay and the menu's icons are tinted by the program, so they must be pure white.
// Nothing of a score panel's picture shows past its rounded ends but its soft shadow: no light
// pixel (the gloss) beyond the panel's rectangle and its white outline (half of its 6 px stroke,
// and a pixel of smoothing).
TEST_F(ContentPack, ScorePanelsEndAtTheirRoundedEnds) {
  const auto panels = FilesOfKind("panel");
  EXPECT_EQ(panels.size(), 2u);
  for (const json& f : panels) {
    const std::string rel = f.value("path", "");
    ASSERT_TRUE(f["panel_rect_px"].is_array()) << rel;
    const int outline = 4;
    const int left = f["panel_rect_px"][0].get<int>() - outline;
    const int right = f["panel_rect_px"][0].get<int>() + f["panel_rect_px"][2].get<int>() + outline;
    Pixels px;
    ASSERT_TRUE(DecodePng(ReadBytes(root / rel), px)) << rel;
    int light = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) {
        if (x >= left && x < right) continue;
        const std::uint8_t* p = &px.rgba[(static_cast<size_t>(y) * px.width + x) * 4];
        // Light and not faint: the rim or the gloss, where only the dark shadow belongs.
        if (p[3] > 40 && p[0] > 150 && p[1] > 150 && p[2] > 150) ++light;
      }
    EXPECT_EQ(light, 0) << rel;
  }
}

TEST_F(ContentPack, TintedPicturesAreWhiteShapes) {
  std::vector<std::string> tinted = {"sprites/ui/white.png"};
  for (const json& f : FilesOfKind("menu_icon")) tinted.push_back(f.value("path", ""));
  EXPECT_EQ(tinted.size(), 6u);
  for (const std::string& rel : tinted) {
    Pixels px;
    ASSERT_TRUE(DecodePng(ReadBytes(root / rel), px)) << rel;
    int coloured = 0;
    for (std::size_t i = 0; i < px.rgba.size(); i += 4) {
      const std::uint8_t* p = &px.rgba[i];
      if (p[3] > 8 && (p[0] < 245 || p[1] < 245 || p[2] < 245)) ++coloured;
    }
    EXPECT_EQ(coloured, 0) << rel;
  }
}

TEST_F(ContentPack, SoundsDecodeAt48kHzWithTheListedLengthAndLoudness) {
  int sounds = 0;
  for (const json& f : manifest["files"]) {
    const std::string rel = f.value("path", "");
    if (!rel.ends_with(".wav") && !rel.ends_with(".ogg")) continue;
    ++sounds;
    Sound s = Decode(rel);
    EXPECT_EQ(s.rate, 48000) << rel;
    EXPECT_EQ(s.channels, f.value("channels", -1)) << rel;
    EXPECT_NEAR(static_cast<double>(s.Frames()) / s.rate, f.value("duration_s", -1.0), 0.002)
        << rel;
    // Our own meter against the generator's: both follow BS.1770, so they must agree.
    EXPECT_NEAR(Loudness(s), f.value("loudness_lufs", 0.0), 0.2) << rel;
    EXPECT_NEAR(PeakDb(s), f.value("peak_dbfs", 0.0), 0.2) << rel;
  }
  EXPECT_GT(sounds, 0);
}

TEST_F(ContentPack, LoudnessMeetsEachKindsTargetWithoutClipping) {
  const json& targets = manifest["loudness"]["targets"];
  ASSERT_TRUE(targets.is_object());
  for (const char* kind : {"voice", "sfx", "music", "jingle"}) {
    ASSERT_TRUE(targets.contains(kind)) << kind;
    const double target = targets[kind]["lufs"].get<double>();
    const double ceiling = targets[kind]["peak_ceiling_dbfs"].get<double>();
    auto files = FilesOfKind(kind);
    EXPECT_FALSE(files.empty()) << kind;
    for (const json& f : files) {
      const double lufs = f.value("loudness_lufs", 0.0);
      const double peak = f.value("peak_dbfs", 0.0);
      // A clip may come out quieter than the target where its peak reached the ceiling first;
      // the lossy codec may push a peak a little past the ceiling, never to full scale.
      EXPECT_LE(lufs, target + 1.0) << f["path"];
      EXPECT_GE(lufs, target - 3.0) << f["path"];
      EXPECT_LE(peak, std::min(ceiling + 0.8, -0.3)) << f["path"];
    }
  }
}

TEST_F(ContentPack, VoiceSetsHaveTheirAlternativesForBothSlots) {
  const json& sets = manifest["sets"];
  std::map<std::string, std::size_t> minimum = {
      {"praise0", 4}, {"praise1", 4},     {"miss0", 4},          {"miss1", 4},
      {"final0", 3},  {"final1", 3},      {"final_tie", 3},      {"final_solo", 3},
      {"random", 5},  {"prompt_play", 2}, {"prompt_players", 2}, {"prompt_table", 2}};
  for (const auto& [name, count] : minimum) {
    ASSERT_TRUE(sets[name].is_array()) << name;
    EXPECT_GE(sets[name].size(), count) << name;
    for (const json& clip : sets[name]) {
      ASSERT_TRUE(clip.is_string());
      const json* e = Entry("audio/vo/" + clip.get<std::string>() + ".ogg");
      ASSERT_NE(e, nullptr) << clip;
      EXPECT_EQ((*e)["kind"], "voice");
      EXPECT_EQ((*e)["set"], name);
      EXPECT_FALSE(e->value("text", "").empty());
    }
  }
  // The two slots are spoken by different voices, so that children hear whose turn it was.
  const json* a = Entry("audio/vo/praise0_0.ogg");
  const json* b = Entry("audio/vo/praise1_0.ogg");
  ASSERT_TRUE(a && b);
  EXPECT_NE((*a)["voice"], (*b)["voice"]);
  // What belongs to no slot (the background lines both children hear, the results of a tie and
  // of a child alone, the menu's prompts) is the narrator's.
  for (const char* narrated :
       {"random", "final_tie", "final_solo", "prompt_play", "prompt_players", "prompt_table"})
    for (const json& clip : sets[narrated]) {
      const json* e = Entry("audio/vo/" + clip.get<std::string>() + ".ogg");
      ASSERT_NE(e, nullptr);
      EXPECT_EQ((*e)["speaker"], "narrator") << clip;
      EXPECT_TRUE((*e)["slot"].is_null()) << clip;
    }
  EXPECT_GE(sets["pickup"].size(), 3u);
}

// Trimmed clips start speaking almost at once and end soon after the last word.
TEST_F(ContentPack, VoiceClipsAreShortAndTrimmed) {
  for (const json& f : FilesOfKind("voice")) {
    const std::string rel = f.value("path", "");
    Sound s = Decode(rel);
    ASSERT_GT(s.Frames(), 0u);
    const double seconds = static_cast<double>(s.Frames()) / s.rate;
    EXPECT_GT(seconds, 0.3) << rel;
    EXPECT_LT(seconds, 4.0) << rel;
    const float threshold = 0.01f;  // -40 dBFS
    std::size_t first = 0, last = s.samples.size();
    while (first < s.samples.size() && std::fabs(s.samples[first]) < threshold) ++first;
    while (last > first && std::fabs(s.samples[last - 1]) < threshold) --last;
    EXPECT_LT(static_cast<double>(first) / s.channels / s.rate, 0.1) << rel;
    EXPECT_LT(static_cast<double>(s.samples.size() - last) / s.channels / s.rate, 0.3) << rel;
  }
}

// A loop is heard end to start, and a bad join clicks: a burst of high-frequency energy that
// the music around it does not have. The second difference measures that energy; at the seam it
// must stay near the median of the 50 ms either side. The file must also hold exactly the loop.
TEST_F(ContentPack, MusicLoopsJoinWithoutAClick) {
  auto loops = FilesOfKind("music");
  EXPECT_GE(loops.size(), 2u);
  for (const json& f : loops) {
    const std::string rel = f.value("path", "");
    Sound s = Decode(rel);
    ASSERT_GT(s.Frames(), 48000u);
    EXPECT_EQ(s.Frames(), f.value("loop_samples", std::size_t{0})) << rel;
    EXPECT_GT(static_cast<double>(s.Frames()) / s.rate, 30.0) << rel;
    const long n = static_cast<long>(s.Frames());
    auto mono = [&](long i) {
      i = ((i % n) + n) % n;
      double sum = 0;
      for (int c = 0; c < s.channels; ++c) sum += s.samples[i * s.channels + c];
      return sum / s.channels;
    };
    auto burst = [&](long centre) {
      double e = 0;
      for (long i = centre - 16; i < centre + 16; ++i) {
        double d = mono(i + 1) - 2 * mono(i) + mono(i - 1);
        e += d * d;
      }
      return e;
    };
    std::vector<double> around;
    for (long c = 32; c < 2400; c += 32) {
      around.push_back(burst(c));
      around.push_back(burst(-c));
    }
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    EXPECT_LE(burst(0), 2.5 * around[around.size() / 2]) << rel << " clicks at the seam";
  }
}

TEST_F(ContentPack, FontsAreTrueTypeAndNoticeNamesEverySource) {
  auto fonts = FilesOfKind("font");
  EXPECT_EQ(fonts.size(), 2u);
  for (const json& f : fonts) {
    auto bytes = ReadBytes(root / f.value("path", ""));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(Le32(bytes.data()), 0x00000100u) << f["path"];  // 0x00010000 big-endian
  }
  auto noticeBytes = ReadBytes(root / "NOTICE");
  std::string notice(noticeBytes.begin(), noticeBytes.end());
  for (const char* source :
       {"@iconify-json/fluent-emoji", "Microsoft Corporation", "fonts-sil-andika",
        "fonts-quicksand", "SIL OPEN FONT LICENSE", "fluid-soundfont-gm", "festvox-czech-krb",
        "festvox-czech-dita", "GNU GENERAL PUBLIC LICENSE"}) {
    EXPECT_NE(notice.find(source), std::string::npos) << source;
  }
}

TEST_F(ContentPack, AuthoredFoldersAreLinkedIntoTheSourceTree) {
  const char* source = std::getenv("PAIRS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const char* name : {"scenes", "prefabs", "config", "anim"}) {
    const fs::path link = root / name;
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::equivalent(link, fs::path(source) / "content" / name)) << link;
  }
}

}  // namespace
