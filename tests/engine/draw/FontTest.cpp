// Fonts: loading, Czech coverage, line layout with alignment and wrapping, the raster-size
// ladder and the glyph pages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/draw/Font.h"
#include "tests/support/SystemFonts.h"

using namespace engine;

namespace {

// Loads two real font files and checks text measurement, line layout and glyph images against
// values computed from the font's own metrics, so few numbers depend on the typeface. The later
// tests copy a font's bytes, overwrite chosen fields and load the result through Font::FromMemory.
// Their helpers build on each other: Entry finds a table's directory record, TableAt its offset,
// GlyphAt an outline and FirstComposite a glyph built from others. LoadOrFail only records a
// failed load, so its callers have to stop on null themselves.
std::shared_ptr<Font> LoadOrFail(const char* path) {
  std::string error;
  auto font = Font::Load(path, &error);
  EXPECT_TRUE(font) << error;
  return font;
}

// As char32_t each element is one whole code point. The loop that reads the array stops at its
// closing zero.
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
    // Ascent and descent are distances from the baseline with y up, so the descent is negative.
    // The layout sums further down rely on that sign.
    EXPECT_GT(font->Ascent(1), 0);
    EXPECT_LT(font->Descent(1), 0);
  }
}

TEST(Font, BadFilesGiveAReason) {
  std::string error;
  EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", &error));
  // The message has to name the path, so a user can tell which file is missing.
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(Font::FromMemory({}, &error));
  // The byte 0x41 repeated 200 times is long enough for a font header but has no valid one.
  EXPECT_FALSE(Font::FromMemory(std::vector<unsigned char>(200, 0x41), &error));
  EXPECT_FALSE(error.empty());
}

TEST(Font, MeasurementScalesWithSize) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  float one = font->MeasureWidth("Příliš žluťoučký kůň", 1);
  EXPECT_GT(one, 5);
  // Width grows in step with the size, so measuring does not follow the stepped raster sizes.
  EXPECT_NEAR(font->MeasureWidth("Příliš žluťoučký kůň", 3), 3 * one, 1e-3);
  // The widest line counts; a trailing space does not.
  EXPECT_NEAR(font->MeasureWidth("kůň\nPříliš žluťoučký kůň", 1), one, 1e-4);
  EXPECT_NEAR(font->MeasureWidth("kůň ", 1), font->MeasureWidth("kůň", 1), 1e-4);
  EXPECT_EQ(font->MeasureWidth("", 1), 0);
}

TEST(Font, AlignsLinesInTheBox) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  // The box spans x from 10 to 40 and y from 20 to 28, which makes its centre (25, 24).
  const Rect box(10, 20, 30, 8);
  const float size = 2;
  float width = font->MeasureWidth("kůň", size);
  float ascent = font->Ascent(size), descent = font->Descent(size);
  // Top puts the baseline one ascent below 28. Bottom puts it at 20 - descent, which lies above
  // the edge because the descent is negative. Middle centres the height ascent - descent on 24:
  // half of it up gives the top of the line, and one ascent down from there gives the baseline.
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
    // Byte offsets count UTF-8 bytes, not letters: k takes one byte and ů two, so the third letter
    // starts at byte 3.
    EXPECT_EQ(layout.glyphs[1].byteOffset, 1u);
    EXPECT_EQ(layout.glyphs[2].byteOffset, 3u);
    // The height of the bounds comes from the font's ascent and descent, not from the ink of these
    // particular letters.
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
  // The space at the break belongs to neither line: it adds no width to the first, and the second
  // starts with the k.
  EXPECT_NEAR(wrapped.lines[0].width, font->MeasureWidth("žluťoučký", 1), 1e-4);
  EXPECT_EQ(wrapped.glyphs[static_cast<std::size_t>(wrapped.lines[1].firstGlyph)].codePoint, U'k');
  // With y up, the first line has the higher baseline, so the difference is positive.
  EXPECT_NEAR(wrapped.lines[0].baseline - wrapped.lines[1].baseline, font->LineHeight(1), 1e-4);

  o.wrap = false;
  EXPECT_EQ(font->Layout("žluťoučký kůň", o).lines.size(), 1u);

  // One word wider than the box is broken inside, and no line is ever empty.
  o.wrap = true;
  o.rect.width = font->MeasureWidth("žluť", 1) * 1.01f;
  TextLayout broken = font->Layout("žluťoučký", o);
  // Only a lower limit is checked, since the number of pieces depends on the letter widths.
  ASSERT_GE(broken.lines.size(), 2u);
  for (const TextLine& line : broken.lines) {
    EXPECT_GT(line.glyphCount, 0);
    EXPECT_LE(line.width, o.rect.width + 1e-4);
  }

  // Explicit line breaks, including an empty last line for a caret after "\n".
  o.rect.width = 100;
  TextLayout lines = font->Layout("a\n\nb\n", o);
  // The breaks sit at bytes 1, 2 and 4, which gives the lines a, empty, b and empty. The last one
  // begins at byte 5, the length of the text.
  ASSERT_EQ(lines.lines.size(), 4u);
  EXPECT_EQ(lines.lines[1].glyphCount, 0);
  EXPECT_EQ(lines.lines[3].byteBegin, 5u);
  o.lineSpacing = 2;
  TextLayout spaced = font->Layout("a\nb", o);
  // Line spacing multiplies the font's line height, so 2 doubles the distance between baselines.
  EXPECT_NEAR(spaced.lines[0].baseline - spaced.lines[1].baseline, 2 * font->LineHeight(1), 1e-4);
}

TEST(Font, RasterSizesStepUpInSmallSteps) {
  int previous = 0;
  for (float px = 1; px <= 300; px += 0.25f) {
    int s = Font::RasterSizeFor(px);
    // The raster size must never drop as the requested size grows.
    EXPECT_GE(s, previous);
    if (px <= 256) {
      // Up to the limit of 256 a glyph is rasterised at least as large as it is asked for, so it
      // is not enlarged when drawn.
      EXPECT_GE(static_cast<float>(s), px);
    }
    // Below 10 the whole-number sizes lie too far apart for the 12 percent limit: 1.25 needs at
    // least 2, which is 60 percent more.
    if (px >= 10 && px <= 256) {
      EXPECT_LE(static_cast<float>(s), px * 1.12f) << px;
    }
    previous = s;
  }
  // Larger requests stop at 256, and a negative one is treated like zero.
  EXPECT_EQ(Font::RasterSizeFor(1000), 256);
  EXPECT_EQ(Font::RasterSizeFor(-1), Font::RasterSizeFor(0));
  std::set<int> distinct;
  // About 2000 sizes between 20 and 40 may lead to nine raster sizes at most.
  for (float px = 20; px <= 40; px += 0.01f) distinct.insert(Font::RasterSizeFor(px));
  EXPECT_LE(distinct.size(), 9u);  // an animated size reuses a few rasterisations
}

TEST(Font, GlyphsAreRasterisedOnceIntoPages) {
  auto font = LoadOrFail(kAndikaRegularPath);
  ASSERT_TRUE(font);
  int glyph = font->FindGlyph(U'Ř');
  GlyphImage image = font->GetGlyphImage(glyph, 64);
  // The font is new, so its first glyph must land on page 0, and the pixels below are read from
  // that page.
  ASSERT_EQ(image.page, 0);
  EXPECT_GT(image.top, 40);  // the caron sits high above the baseline
  EXPECT_LT(image.bottom, 1);
  EXPECT_EQ(font->rasterisedCount(), 1u);
  font->GetGlyphImage(glyph, 64);
  // Asking again for the same glyph and size must not rasterise it a second time.
  EXPECT_EQ(font->rasterisedCount(), 1u);

  // The glyph's pixels are in the page where the UV rect says, white with coverage in alpha.
  const Texture& page = *font->pages()[0];
  int x0 = static_cast<int>(image.uv.xMin() * Font::kPageSize);
  int y0 = static_cast<int>(image.uv.yMin() * Font::kPageSize);
  // Adding a half before the cast rounds to the nearest pixel, so a product such as 29.9999 gives
  // 30 and not 29.
  int w = static_cast<int>(image.uv.width * Font::kPageSize + 0.5f);
  int h = static_cast<int>(image.uv.height * Font::kPageSize + 0.5f);
  EXPECT_EQ(w, static_cast<int>(image.right - image.left));
  int covered = 0, topRowCovered = 0;  // the caron's rows
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      Color32 p = page.GetPixel(x, y);
      EXPECT_EQ(p.r, 255);
      // Alpha above 128 means the pixel is at least half covered; fainter edge pixels are not
      // counted.
      if (p.a > 128) {
        ++covered;
        // Higher rows are nearer the top of the letter, so this picks out the top eighth, where
        // the caron is.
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
  // Counts the inked pixels in one row of the T, with row 0 at the bottom.
  auto rowInk = [&](int row) {
    int n = 0;
    for (int x = tx; x < tx + tw; ++x) n += page.GetPixel(x, ty + row).a > 128 ? 1 : 0;
    return n;
  };
  // The second row from the top crosses the wide bar and the second from the bottom only the
  // narrow stem. A picture stored upside down would fail both checks.
  EXPECT_GT(rowInk(th - 2), tw * 2 / 3) << "the bar";
  EXPECT_LT(rowInk(1), tw / 3) << "the stem";
  // A space has no pixels, so it takes no room on a page and reports -1.
  EXPECT_EQ(font->GetGlyphImage(font->FindGlyph(U' '), 64).page, -1);
}

TEST(Font, FullPagesStartOver) {
  auto font = LoadOrFail(kQuicksandBoldPath);
  ASSERT_TRUE(font);
  // A weak pointer does not keep the page alive, so it expires once the font lets go of that page.
  std::weak_ptr<Texture> firstPage;
  for (int size : {180, 200, 220, 240, 256}) {
    // The string object leaves out the literal's closing zero, which a loop over the bare array
    // would include. With 52 letters, the five sizes give 260 images.
    for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
      GlyphImage image = font->GetGlyphImage(font->FindGlyph(c), size);
      EXPECT_GE(image.page, 0);
      ASSERT_LE(font->pages().size(), static_cast<std::size_t>(Font::kMaxPages));
      // The very first glyph marks the page that has to be gone at the end.
      if (c == U'A' && size == 180) firstPage = font->pages()[0];
    }
  }
  // 260 large glyphs do not fit into all the pages a font may have, so it started over.
  EXPECT_TRUE(firstPage.expired());
}

namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps the bytes exact. A file that does not open gives an empty list instead of an
// error.
Bytes ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Font files store numbers with the high byte first, so the bytes 1 and 2 read as 258. Neither
// reader checks the range, so the position must lie inside the data.
unsigned Get16(const Bytes& b, std::size_t at) { return (unsigned{b[at]} << 8) | b[at + 1]; }
std::size_t Get32(const Bytes& b, std::size_t at) {
  return (std::size_t{Get16(b, at)} << 16) | Get16(b, at + 2);
}
// Only the low 16 bits of the value are written; anything above them is lost.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}
void Put32(Bytes& b, std::size_t at, std::size_t v) {
  Put16(b, at, static_cast<unsigned>(v >> 16));
  Put16(b, at + 2, static_cast<unsigned>(v & 0xffff));
}

// The directory entry of a table (its offset at +8, its length at +12).
std::size_t Entry(const Bytes& font, const char* tag) {
  // The number of tables is at byte 4. The records follow the 12-byte header, 16 bytes each, and
  // begin with the four-letter tag.
  for (unsigned i = 0; i < Get16(font, 4); ++i)
    if (std::memcmp(font.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
  // The failure is recorded but the caller carries on with offset 0, so messages that follow it
  // may only be a consequence.
  ADD_FAILURE() << "no " << tag;
  return 0;
}
// The offset in the record counts from the start of the file, so it can be used directly as an
// index.
std::size_t TableAt(const Bytes& font, const char* tag) {
  return Get32(font, Entry(font, tag) + 8);
}

// Where glyph g's outline starts in the file.
std::size_t GlyphAt(const Bytes& font, unsigned g) {
  // This field of the head table chooses the format of loca: 1 means 32-bit offsets, 0 means
  // 16-bit values holding half the offset. A short value of 256 therefore stands for byte 512 of
  // the glyf table.
  const bool wide = Get16(font, TableAt(font, "head") + 50) == 1;
  const std::size_t loca = TableAt(font, "loca");
  return TableAt(font, "glyf") + (wide ? Get32(font, loca + 4 * g) : 2 * Get16(font, loca + 2 * g));
}

// The first glyph made of others.
unsigned FirstComposite(const Bytes& font) {
  // The glyph count is at byte 4 of maxp. An outline begins with its contour count, which is
  // negative for a composite; Get16 returns it unsigned, so the cast is needed to see the sign.
  for (unsigned g = 0; g < Get16(font, TableAt(font, "maxp") + 4); ++g)
    if (static_cast<std::int16_t>(Get16(font, GlyphAt(font, g))) < 0) return g;
  ADD_FAILURE() << "no composite glyph";
  return 0;
}

}  // namespace

TEST(FontCheck, DamagedFontsAreRefusedBeforeAnyGlyphIsRead) {
  const Bytes good = ReadAll(kAndikaRegularPath);
  // ReadAll gives no error of its own, so this stops the test if the font could not be read.
  ASSERT_GT(good.size(), 1000u);
  using Damage = void (*)(Bytes&);
  // The reason is a part of the expected message, so a font refused on other grounds still fails
  // its case. The lambdas capture nothing and so convert to plain function pointers.
  struct Case {
    const char* what;
    Damage damage;
    const char* reason;
  } cases[] = {
      {"cut in half", [](Bytes& f) { f.resize(f.size() / 2); }, "lies outside the file"},
      {"32 bytes whose directory points nowhere",
       [](Bytes& f) {
         // What remains is the 12-byte header, one 16-byte record and 4 bytes more. The record
         // claims a table at 65536, far beyond the 32 bytes.
         f.resize(32);
         Put16(f, 4, 1);
         std::memcpy(f.data() + 12, "cmap", 4);
         Put32(f, 12 + 8, 0x10000);
       },
       "outside the file"},
      {"a directory longer than the file", [](Bytes& f) { Put16(f, 4, 0xffff); },
       "the table directory runs past the end"},
      {"a table that ends past the file",
       [](Bytes& f) { Put32(f, Entry(f, "hmtx") + 12, f.size()); }, "the hmtx table lies outside"},
      {"no glyph outlines", [](Bytes& f) { std::memcpy(f.data() + Entry(f, "glyf"), "xxxx", 4); },
       "the font has no glyf table"},
      {"a short head table", [](Bytes& f) { Put32(f, Entry(f, "head") + 12, 40); },
       "the head table is damaged"},
      {"no long horizontal metrics", [](Bytes& f) { Put16(f, TableAt(f, "hhea") + 34, 0); },
       "the hmtx table is damaged"},
      {"more glyphs than the glyph index holds",
       [](Bytes& f) { Put16(f, TableAt(f, "maxp") + 4, 0xffff); }, "is damaged"},
      {"a glyph beyond the outlines",
       [](Bytes& f) {
         // The second loca entry is where glyph 0 ends and glyph 1 starts. It has to be written in
         // the width the font uses, so that the bad value hits that entry alone.
         const bool wide = Get16(f, TableAt(f, "head") + 50) == 1;
         const std::size_t loca = TableAt(f, "loca");
         if (wide)
           Put32(f, loca + 4, 0x7fffffff);
         else
           Put16(f, loca + 2, 0xffff);
       },
       "the loca table is damaged"},
      {"a composite glyph made of itself",
       [](Bytes& f) {
         // A composite has a 10-byte header and 2 bytes of flags, so the number of its first part
         // is at byte 12. Writing the glyph's own number there makes a loop.
         const unsigned g = FirstComposite(f);
         Put16(f, GlyphAt(f, g) + 12, g);
       },
       "a composite glyph contains itself"},
      {"a composite glyph made of a glyph that is not there",
       [](Bytes& f) { Put16(f, GlyphAt(f, FirstComposite(f)) + 12, 0xfff0); },
       "refers to a glyph the font does not have"},
      {"a character map outside its table",
       [](Bytes& f) {
         const std::size_t cmap = TableAt(f, "cmap");
         // Each 8-byte record of the character map holds its offset in the last 4 bytes, the first
         // at byte 8. All of them are changed, so no usable map is left to fall back on.
         for (unsigned i = 0; i < Get16(f, cmap + 2); ++i) Put32(f, cmap + 8 + 8 * i, 0x7ffffff0);
       },
       "the cmap table is damaged"},
      {"a positioning table cut short", [](Bytes& f) { Put32(f, Entry(f, "GPOS") + 12, 12); },
       "the GPOS table is damaged"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the faults do not add up.
    Bytes font = good;
    c.damage(font);
    std::string error;
    EXPECT_FALSE(Font::FromMemory(font, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(FontCheck, GlyphsTheFontDoesNotHaveAreTheMissingLetter) {
  // A character map that names glyphs past the font's count: the reader would read their
  // metrics and outlines from outside the tables.
  Bytes font = ReadAll(kQuicksandBoldPath);
  // With the count lowered to 3 only glyphs 0 to 2 remain, while the character map still names the
  // old numbers.
  Put16(font, TableAt(font, "maxp") + 4, 3);
  std::string error;
  auto few = Font::FromMemory(font, &error);
  ASSERT_TRUE(few) << error;
  // Glyph 0 is the font's shape for a missing letter, and numbers past the end or below zero must
  // lead to it too.
  EXPECT_EQ(few->FindGlyph(U'A'), 0);
  EXPECT_EQ(few->Advance(50000, 1), few->Advance(0, 1));
  EXPECT_EQ(few->GetGlyphImage(-7, 32).pixelSize, few->GetGlyphImage(0, 32).pixelSize);
  TextLayoutOptions options;
  // Each missing letter still takes its own place in the layout, so four letters give four glyphs.
  EXPECT_EQ(few->Layout("Ahoj", options).glyphs.size(), 4u);
}
