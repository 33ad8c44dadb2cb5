// Textures: PNG reading in bottom-row-first order, bad files, bilinear lookup, PNG writing and
// sprite geometry.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/draw/Texture.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// A 2 x 3 PNG made by hand (not by stb), rows from the top: red green / blue white /
// black (10, 20, 30, 40).
const unsigned char kPng2x3[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00,
    0x00, 0xb9, 0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x18, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x18, 0x30, 0x80, 0x58,
    0x5c, 0x22, 0x72, 0x1a, 0x00, 0xa9, 0x3a, 0x0b, 0x5a, 0x23, 0xd3, 0xae, 0xad, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

std::string WriteFile(const testsupport::TempContent& dir, const std::string& name,
                      const void* data, std::size_t size) {
  dir.Write(name, std::string(static_cast<const char*>(data), size));
  return dir.dir() + "/" + name;
}

}  // namespace

TEST(TextureLoad, PngRowsStartAtTheBottom) {
  testsupport::TempContent dir;
  std::string error;
  auto t = LoadTexture(WriteFile(dir, "a.png", kPng2x3, sizeof kPng2x3), &error);
  ASSERT_TRUE(t) << error;
  ASSERT_EQ(t->width(), 2);
  ASSERT_EQ(t->height(), 3);
  EXPECT_EQ(t->GetPixel(0, 0), Color32(0, 0, 0, 255));
  EXPECT_EQ(t->GetPixel(1, 0), Color32(10, 20, 30, 40));  // alpha kept, not premultiplied
  EXPECT_EQ(t->GetPixel(0, 1), Color32(0, 0, 255, 255));
  EXPECT_EQ(t->GetPixel(0, 2), Color32(255, 0, 0, 255));
  EXPECT_EQ(t->GetPixel(1, 2), Color32(0, 255, 0, 255));
  // Index x + width * y.
  EXPECT_EQ(t->GetPixels()[1 + 2 * 2], Color32(0, 255, 0, 255));
}

TEST(TextureLoad, BadFilesGiveAReasonNotACrash) {
  testsupport::TempContent dir;
  std::string truncated(reinterpret_cast<const char*>(kPng2x3), 40);
  std::string corrupt(reinterpret_cast<const char*>(kPng2x3), sizeof kPng2x3);
  corrupt[45] = static_cast<char>(0xff);  // inside the compressed data
  std::string huge(reinterpret_cast<const char*>(kPng2x3), sizeof kPng2x3);
  huge[16] = 0x7f;  // width 2^31 - ...: refused before any allocation
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty.png", ""},
               {"text.png", "this is not a picture"},
               {"truncated.png", truncated},
               {"corrupt.png", corrupt},
               {"huge.png", huge}};
  for (const Case& c : cases) {
    std::string error;
    auto t = LoadTexture(WriteFile(dir, c.name, c.bytes.data(), c.bytes.size()), &error);
    EXPECT_FALSE(t) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(LoadTexture(dir.dir() + "/missing.png", &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
  EXPECT_FALSE(LoadTextureFromMemory(nullptr, 0));
}

TEST(TextureLoad, SavePngWritesTheTopRowFirst) {
  testsupport::TempContent dir;
  auto original = LoadTextureFromMemory(kPng2x3, sizeof kPng2x3);
  ASSERT_TRUE(original);
  std::string path = dir.dir() + "/out.png";
  std::string error;
  ASSERT_TRUE(SavePng(*original, path, &error)) << error;
  auto back = LoadTexture(path, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->GetPixels(), original->GetPixels());
  EXPECT_FALSE(SavePng(Texture(0, 0), path, &error));
}

TEST(TextureLoad, APictureLetsItsPixelsGoOnceUploadedAndReadsTheSameAfter) {
  auto loaded = LoadTextureFromMemory(kPng2x3, sizeof kPng2x3);
  ASSERT_TRUE(loaded);
  const std::vector<Color32> pixels = loaded->GetPixels();
  loaded->PixelsUploaded();
  EXPECT_FALSE(loaded->pixelsInMemory());
  EXPECT_EQ(loaded->GetPixel(1, 0), Color32(10, 20, 30, 40));  // decoded again on demand
  EXPECT_TRUE(loaded->pixelsInMemory());
  EXPECT_EQ(loaded->GetPixels(), pixels);

  // Kept where they are read often, and always by textures made in code.
  auto readable = LoadTextureFromMemory(kPng2x3, sizeof kPng2x3);
  readable->SetReadable(true);
  readable->PixelsUploaded();
  EXPECT_TRUE(readable->pixelsInMemory());
  Texture made(2, 2);
  made.PixelsUploaded();
  EXPECT_TRUE(made.pixelsInMemory());

  // Written pixels are no longer the file's: they stay, and are what is read.
  struct Write {
    const char* how;
    std::function<void(Texture&)> write;
  };
  const Write writes[] = {{"SetPixel",
                           [](Texture& t) {
                             t.SetPixel(0, 0, {1, 2, 3, 4});
                           }},
                          {"data",
                           [](Texture& t) {
                             t.data()[0] = {1, 2, 3, 4};
                           }},
                          {"SetPixels", [&](Texture& t) {
                             std::vector<Color32> p = pixels;
                             p[0] = {1, 2, 3, 4};
                             t.SetPixels(p);
                           }}};
  for (const Write& w : writes) {
    auto t = LoadTextureFromMemory(kPng2x3, sizeof kPng2x3);
    t->PixelsUploaded();  // released before the write: it starts from the file's pixels
    w.write(*t);
    t->Apply();
    t->PixelsUploaded();
    EXPECT_TRUE(t->pixelsInMemory()) << w.how;
    EXPECT_EQ(t->GetPixel(0, 0), Color32(1, 2, 3, 4)) << w.how;
    EXPECT_EQ(t->GetPixel(1, 2), Color32(0, 255, 0, 255)) << w.how;
  }
}

TEST(Texture, PixelAccess) {
  Texture t(3, 2);
  EXPECT_EQ(t.GetPixel(1, 1), Color32(0, 0, 0, 0));
  t.SetPixel(2, 1, {1, 2, 3, 4});
  t.SetPixel(3, 0, {9, 9, 9, 9});  // outside: ignored
  EXPECT_EQ(t.GetPixels()[2 + 3 * 1], Color32(1, 2, 3, 4));
  EXPECT_EQ(t.GetPixel(5, 7), Color32(1, 2, 3, 4));  // clamped to the corner
  EXPECT_FALSE(t.SetPixels(std::vector<Color32>(5)));
  EXPECT_TRUE(t.SetPixels(std::vector<Color32>(6, Color32{7, 7, 7, 7})));
  EXPECT_EQ(t.GetPixel(0, 0), Color32(7, 7, 7, 7));
  Texture negative(-4, 2);
  EXPECT_TRUE(negative.empty());
  EXPECT_EQ(negative.GetPixel(0, 0), Color32(0, 0, 0, 0));
  EXPECT_EQ(negative.GetPixelBilinear(0.5f, 0.5f), Color::Clear());

  std::uint64_t v = t.version();
  t.Apply();
  EXPECT_GT(t.version(), v);
  EXPECT_NE(Texture(1, 1).id(), Texture(1, 1).id());
}

TEST(Texture, BilinearUsesTexelCentresAndClampsAtTheEdges) {
  // 2 x 2: bottom row 0 and 100, top row 200 and 40 (in the red channel).
  Texture t(2, 2, {{0, 0, 0, 255}, {100, 0, 0, 255}, {200, 0, 0, 255}, {40, 0, 0, 255}});
  struct Case {
    float u, v, red;
  } cases[] = {
      {0.25f, 0.25f, 0},    // centre of texel (0, 0)
      {0.75f, 0.25f, 100},  // centre of texel (1, 0)
      {0.25f, 0.75f, 200},  // centre of texel (0, 1)
      {0.5f, 0.25f, 50},    // halfway between the bottom centres
      {0.5f, 0.5f, 85},     // all four: (0 + 100 + 200 + 40) / 4
      {0.0f, 0.0f, 0},      // the edge repeats the edge texel
      {1.0f, 0.25f, 100},   // right edge
      {-3.0f, 0.75f, 200},  // far outside: clamped, not wrapped
      {0.375f, 0.25f, 25},  // a quarter of the way
  };
  for (const Case& c : cases) {
    Color got = t.GetPixelBilinear(c.u, c.v);
    EXPECT_NEAR(got.r * 255.0f, c.red, 1e-3) << "u=" << c.u << " v=" << c.v;
    EXPECT_FLOAT_EQ(got.a, 1.0f);
  }
}

TEST(Texture, ColorConversionRoundsAndClamps) {
  EXPECT_EQ(ToColor32({0.5f, 1.5f, -1.0f, 0.2f}), Color32(128, 255, 0, 51));
  for (int v = 0; v < 256; ++v) {
    auto b = static_cast<std::uint8_t>(v);
    EXPECT_EQ(ToColor32(ToColor({b, b, b, b})), Color32(b, b, b, b));
  }
}

TEST(Sprite, WorldSizeAndPivot) {
  auto t = std::make_shared<Texture>(200, 100);
  Sprite s = Sprite::FromTexture(t, {0.5f, 0.0f}, 100);
  EXPECT_EQ(s.rect, Rect(0, 0, 200, 100));
  EXPECT_EQ(s.worldSize(), Vec2(2, 1));
  EXPECT_EQ(s.LocalBounds(), Rect(-1, 0, 2, 1));
  s.rect = Rect(50, 0, 50, 50);
  s.pivot = {1, 1};
  s.pixelsPerUnit = 25;
  EXPECT_EQ(s.LocalBounds(), Rect(-2, -2, 2, 2));
  s.pixelsPerUnit = 0;  // unusable: one pixel per unit rather than a division by zero
  EXPECT_EQ(s.worldSize(), Vec2(50, 50));
}
