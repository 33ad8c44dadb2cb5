// Fonts: loading, Czech coverage, line layout with alignment and wrapping, the raster-size
// ladder and the glyph pages.
#include <gtest/gtest.h>

#include <set>

#include "engine/draw/Font.h"
#include "tests/support/SystemFonts.h"

using namespace engine;

namespace {

std::shared_ptr<Font> LoadOrFail(const char* path) {
  std::string error;
  auto font = Font::Load(path, &error);
  EXPECT_TRUE(font) << error;
  return font;
}

const char32_t kCzechLetters[] = U"áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";

}  // namespace

TEST(Font, BothFacesCoverEveryCzechLetter) {
  for (const char* path : {kAndikaRegularPath, kQuicksandBoldPath}) {
    auto font = LoadOrFail(path);
    ASSERT_TRUE(font) << path;
    for (const char32_t* c = kCzechLetters; *c; ++c) {
      EXPECT_TRUE(font->HasGlyph(*c)) << path << " lacks U+" << std::hex << static_cast<int>(*c);
    }
    EXPECT_FALSE(font->HasGlyph(0xE000));  // a private-use code point: the missing shape
    EXPECT_GT(font->Ascent(1), 0);
    EXPECT_LT(font->Descent(1), 0);
  }
}

TEST(Font, BadFilesGiveAReason) {
  std::string error;
  EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(Font::FromMemory({}, &error));
  EXPECT_FALSE(Font::FromMemory(std::vector<unsigned char>(200, 0x41), &error));
  EXPECT_FALSE(error.empty());
}

TEST(Font, MeasurementScalesWithSize) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  float one = font->MeasureWidth("Příliš žluťoučký kůň", 1);
  EXPECT_GT(one, 5);
  EXPECT_NEAR(font->MeasureWidth("Příliš žluťoučký kůň", 3), 3 * one, 1e-3);
  // The widest line counts; a trailing space does not.
  EXPECT_NEAR(font->MeasureWidth("kůň\nPříliš žluťoučký kůň", 1), one, 1e-4);
  EXPECT_NEAR(font->MeasureWidth("kůň ", 1), font->MeasureWidth("kůň", 1), 1e-4);
  EXPECT_EQ(font->MeasureWidth("", 1), 0);
}

TEST(Font, AlignsLinesInTheBox) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  const Rect box(10, 20, 30, 8);
  const float size = 2;
  float width = font->MeasureWidth("kůň", size);
  float ascent = font->Ascent(size), descent = font->Descent(size);
  struct Case {
    HorizontalAlign h;
    VerticalAlign v;
    float left, baseline;
  } cases[] = {
      {HorizontalAlign::Left, VerticalAlign::Top, 10, 28 - ascent},
      {HorizontalAlign::Center, VerticalAlign::Middle, 25 - width / 2,
       24 + (ascent - descent) / 2 - ascent},
      {HorizontalAlign::Right, VerticalAlign::Bottom, 40 - width, 20 - descent},
  };
  for (const Case& c : cases) {
    TextLayoutOptions o;
    o.size = size;
    o.rect = box;
    o.horizontal = c.h;
    o.vertical = c.v;
    TextLayout layout = font->Layout("kůň", o);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_NEAR(layout.lines[0].left, c.left, 1e-4);
    EXPECT_NEAR(layout.lines[0].baseline, c.baseline, 1e-4);
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_NEAR(layout.glyphs[0].x, c.left, 1e-4);
    EXPECT_EQ(layout.glyphs[1].byteOffset, 1u);
    EXPECT_EQ(layout.glyphs[2].byteOffset, 3u);
    EXPECT_NEAR(layout.bounds.yMax() - layout.bounds.yMin(), ascent - descent, 1e-4);
  }
}

TEST(Font, WrapsAtSpacesAndBreaksLongWords) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  TextLayoutOptions o;
  o.size = 1;
  // Room for the first word and part of the second: the line breaks at the space.
  o.rect = Rect(0, 0, font->MeasureWidth("žluťoučký ků", 1) * 1.01f, 10);

  TextLayout wrapped = font->Layout("žluťoučký kůň", o);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_NEAR(wrapped.lines[0].width, font->MeasureWidth("žluťoučký", 1), 1e-4);
  EXPECT_EQ(wrapped.glyphs[static_cast<std::size_t>(wrapped.lines[1].firstGlyph)].codePoint, U'k');
  EXPECT_NEAR(wrapped.lines[0].baseline - wrapped.lines[1].baseline, font->LineHeight(1), 1e-4);

  o.wrap = false;
  EXPECT_EQ(font->Layout("žluťoučký kůň", o).lines.size(), 1u);

  // One word wider than the box is broken inside, and no line is ever empty.
  o.wrap = true;
  o.rect.width = font->MeasureWidth("žluť", 1) * 1.01f;
  TextLayout broken = font->Layout("žluťoučký", o);
  ASSERT_GE(broken.lines.size(), 2u);
  for (const TextLine& line : broken.lines) {
    EXPECT_GT(line.glyphCount, 0);
    EXPECT_LE(line.width, o.rect.width + 1e-4);
  }

  // Explicit line breaks, including an empty last line for a caret after "\n".
  o.rect.width = 100;
  TextLayout lines = font->Layout("a\n\nb\n", o);
  ASSERT_EQ(lines.lines.size(), 4u);
  EXPECT_EQ(lines.lines[1].glyphCount, 0);
  EXPECT_EQ(lines.lines[3].byteBegin, 5u);
  o.lineSpacing = 2;
  TextLayout spaced = font->Layout("a\nb", o);
  EXPECT_NEAR(spaced.lines[0].baseline - spaced.lines[1].baseline, 2 * font->LineHeight(1), 1e-4);
}

TEST(Font, RasterSizesStepUpInSmallSteps) {
  int previous = 0;
  for (float px = 1; px <= 300; px += 0.25f) {
    int s = Font::RasterSizeFor(px);
    EXPECT_GE(s, previous);
    if (px <= 256) {
      EXPECT_GE(static_cast<float>(s), px);
    }
    if (px >= 10 && px <= 256) {
      EXPECT_LE(static_cast<float>(s), px * 1.12f) << px;
    }
    previous = s;
  }
  EXPECT_EQ(Font::RasterSizeFor(1000), 256);
  EXPECT_EQ(Font::RasterSizeFor(-1), Font::RasterSizeFor(0));
  std::set<int> distinct;
  for (float px = 20; px <= 40; px += 0.01f) distinct.insert(Font::RasterSizeFor(px));
  EXPECT_LE(distinct.size(), 9u);  // an animated size reuses a few rasterisations
}

TEST(Font, GlyphsAreRasterisedOnceIntoPages) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  int glyph = font->FindGlyph(U'Ř');
  GlyphImage image = font->GetGlyphImage(glyph, 64);
  ASSERT_EQ(image.page, 0);
  EXPECT_GT(image.top, 40);  // the caron sits high above the baseline
  EXPECT_LT(image.bottom, 1);
  EXPECT_EQ(font->rasterisedCount(), 1u);
  font->GetGlyphImage(glyph, 64);
  EXPECT_EQ(font->rasterisedCount(), 1u);

  // The glyph's pixels are in the page where the UV rect says, white with coverage in alpha.
  const Texture& page = *font->pages()[0];
  int x0 = static_cast<int>(image.uv.xMin() * Font::kPageSize);
  int y0 = static_cast<int>(image.uv.yMin() * Font::kPageSize);
  int w = static_cast<int>(image.uv.width * Font::kPageSize + 0.5f);
  int h = static_cast<int>(image.uv.height * Font::kPageSize + 0.5f);
  EXPECT_EQ(w, static_cast<int>(image.right - image.left));
  int covered = 0, topRowCovered = 0;  // the caron's rows
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      Color32 p = page.GetPixel(x, y);
      EXPECT_EQ(p.r, 255);
      if (p.a > 128) {
        ++covered;
        if (y >= y0 + h - h / 8) ++topRowCovered;
      }
    }
  }
  EXPECT_GT(covered, 200);
  EXPECT_GT(topRowCovered, 0);

  // Rows go bottom-up in the page as in every texture: a "T" has its bar in the top rows.
  GlyphImage t = font->GetGlyphImage(font->FindGlyph(U'T'), 64);
  int tx = static_cast<int>(t.uv.xMin() * Font::kPageSize),
      ty = static_cast<int>(t.uv.yMin() * Font::kPageSize);
  int tw = static_cast<int>(t.right - t.left), th = static_cast<int>(t.top - t.bottom);
  auto rowInk = [&](int row) {
    int n = 0;
    for (int x = tx; x < tx + tw; ++x) n += page.GetPixel(x, ty + row).a > 128 ? 1 : 0;
    return n;
  };
  EXPECT_GT(rowInk(th - 2), tw * 2 / 3) << "the bar";
  EXPECT_LT(rowInk(1), tw / 3) << "the stem";
  EXPECT_EQ(font->GetGlyphImage(font->FindGlyph(U' '), 64).page, -1);
}

TEST(Font, FullPagesStartOver) {
  auto font = LoadOrFail(kQuicksandBoldPath);
  ASSERT_TRUE(font);
  std::weak_ptr<Texture> firstPage;
  for (int size : {180, 200, 220, 240, 256}) {
    for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
      GlyphImage image = font->GetGlyphImage(font->FindGlyph(c), size);
      EXPECT_GE(image.page, 0);
      ASSERT_LE(font->pages().size(), static_cast<std::size_t>(Font::kMaxPages));
      if (c == U'A' && size == 180) firstPage = font->pages()[0];
    }
  }
  // 260 large glyphs do not fit into four pages, so the font started over at least once.
  EXPECT_TRUE(firstPage.expired());
}
