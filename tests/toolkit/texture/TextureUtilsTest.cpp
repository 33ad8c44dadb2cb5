// Texture resampling: nearest and bilinear scaling, centred and offset canvases.
#include <gtest/gtest.h>

#include "toolkit/texture/TextureUtils.h"

using engine::Color32;
using engine::Texture;

namespace {

// A texture whose pixel (x, y) has red = x, green = y, so every copy shows where it came from.
std::shared_ptr<Texture> Coordinates(int w, int h) {
  auto t = std::make_shared<Texture>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      t->SetPixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return t;
}

const Color32 kTransparentWhite{255, 255, 255, 0};

}  // namespace

TEST(ScaleTexture, NearestRepeatsOrSkipsSourcePixels) {
  auto keep = Coordinates(2, 2);
  const Texture& src = *keep;
  auto up = TextureUtils::ScaleTexture(src, 4, 4, false);
  ASSERT_EQ(up->width(), 4);
  ASSERT_EQ(up->height(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(up->GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
    }
  }
  // Down: floor(W / w * x) picks columns 0 and 2 of 4, and 0, 1, 3 of 5 for a width of 3.
  auto down = TextureUtils::ScaleTexture(*Coordinates(4, 4), 2, 2, false);
  EXPECT_EQ(down->GetPixel(1, 1), Color32(2, 2, 7, 255));
  auto odd = TextureUtils::ScaleTexture(*Coordinates(5, 1), 3, 1, false);
  EXPECT_EQ(odd->GetPixel(0, 0).r, 0);
  EXPECT_EQ(odd->GetPixel(1, 0).r, 1);
  EXPECT_EQ(odd->GetPixel(2, 0).r, 3);
  // The source is untouched and the result is a texture of its own.
  EXPECT_EQ(src.GetPixel(1, 1), Color32(1, 1, 7, 255));
  EXPECT_NE(up->id(), src.id());
}

TEST(ScaleTexture, BilinearSamplesWithoutAHalfPixelOffset) {
  // A column of four rows 0, 80, 160, 240, halved: target row y samples v = y / 2.
  Texture column(1, 4, {{0, 0, 0, 255}, {80, 0, 0, 255}, {160, 0, 0, 255}, {240, 0, 0, 255}});
  auto half = TextureUtils::ScaleTexture(column, 1, 2, true);
  EXPECT_EQ(half->GetPixel(0, 0).r, 0);  // v = 0: the bottom edge
  // The top row samples v = (h - 1) / h = 0.5, between rows 1 and 2. Sampling at v = 1 would
  // give 240, and at the target pixel's centre (v = 0.75) 200.
  EXPECT_EQ(half->GetPixel(0, 1).r, 120);

  Texture src(2, 2, {{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 100, 0, 255}, {200, 100, 0, 0}});
  auto up = TextureUtils::ScaleTexture(src, 4, 4, true);
  struct Case {
    int x, y;
    Color32 expected;
  } cases[] = {
      {0, 0, {0, 0, 0, 255}},     // u = v = 0: clamped to the corner texel
      {1, 0, {0, 0, 0, 255}},     // u = 0.25: exactly texel 0's centre
      {2, 0, {100, 0, 0, 255}},   // u = 0.5: halfway
      {3, 0, {200, 0, 0, 255}},   // u = 0.75: texel 1's centre, never beyond
      {3, 3, {200, 100, 0, 0}},   // the top-right texel exactly
      {2, 2, {100, 50, 0, 191}},  // all four: alpha (3 * 255 + 0) / 4 = 191.25
  };
  for (const Case& c : cases) EXPECT_EQ(up->GetPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ScaleTexture, EmptyTargetsGiveEmptyTextures) {
  auto keep = Coordinates(3, 3);
  const Texture& src = *keep;
  EXPECT_TRUE(TextureUtils::ScaleTexture(src, 0, 4, true)->empty());
  EXPECT_TRUE(TextureUtils::ScaleTexture(src, 4, -1, false)->empty());
  auto same = TextureUtils::ScaleTexture(src, 3, 3, false);
  EXPECT_EQ(same->GetPixels(), src.GetPixels());
}

TEST(ResizeCanvas, CentringRoundsTheOffsetDown) {
  // 3 x 3 on 4 x 4: floor(0.5) = 0, so the extra column is on the right, the extra row on top.
  auto grown = TextureUtils::ResizeCanvas(*Coordinates(3, 3), 4, 4);
  ASSERT_EQ(grown->width(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      Color32 want = x < 3 && y < 3 ? Color32(static_cast<std::uint8_t>(x),
                                              static_cast<std::uint8_t>(y), 7, 255)
                                    : kTransparentWhite;
      EXPECT_EQ(grown->GetPixel(x, y), want) << x << "," << y;
    }
  }
  // 4 x 4 on 2 x 2: offset (-1, -1) keeps the middle of the source.
  auto cropped = TextureUtils::ResizeCanvas(*Coordinates(4, 4), 2, 2);
  EXPECT_EQ(cropped->GetPixel(0, 0), Color32(1, 1, 7, 255));
  EXPECT_EQ(cropped->GetPixel(1, 1), Color32(2, 2, 7, 255));
  // 5 x 5 on 2 x 2: floor(-1.5) = -2.
  auto odd = TextureUtils::ResizeCanvas(*Coordinates(5, 5), 2, 2);
  EXPECT_EQ(odd->GetPixel(0, 0), Color32(2, 2, 7, 255));
}

TEST(ResizeCanvas, OffsetsPlaceAndCropTheSource) {
  struct Case {
    int w, h, ox, oy;
  } cases[] = {
      {5, 4, 1, 2},                                     // inside, cropped at the top
      {4, 4, -2, 1},                                    // cropped at the left
      {3, 3, 2, -2},                                    // cropped at the right and the bottom
      {4, 4, 10, 10},                                   // entirely outside: all transparent white
      {4, 4, -10, 0}, {3, 3, 2147483600, -2147483600},  // extreme offsets do not overflow
  };
  auto keep = Coordinates(3, 3);
  const Texture& src = *keep;
  for (const Case& c : cases) {
    auto out = TextureUtils::ResizeCanvas(src, c.w, c.h, c.ox, c.oy);
    ASSERT_EQ(out->width(), c.w);
    ASSERT_EQ(out->height(), c.h);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        long long sx = static_cast<long long>(x) - c.ox, sy = static_cast<long long>(y) - c.oy;
        bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
        Color32 want =
            inside ? src.GetPixel(static_cast<int>(sx), static_cast<int>(sy)) : kTransparentWhite;
        EXPECT_EQ(out->GetPixel(x, y), want) << c.ox << "," << c.oy << " at " << x << "," << y;
      }
    }
  }
}

TEST(ResizeCanvas, CopiesPixelsAsTheyAreWithoutBlending) {
  Texture src(1, 1, {{10, 20, 30, 0}});  // fully transparent, colour kept
  auto out = TextureUtils::ResizeCanvas(src, 2, 1, 1, 0);
  EXPECT_EQ(out->GetPixel(0, 0), kTransparentWhite);
  EXPECT_EQ(out->GetPixel(1, 0), Color32(10, 20, 30, 0));
  EXPECT_TRUE(TextureUtils::ResizeCanvas(src, 0, 0)->empty());
}
