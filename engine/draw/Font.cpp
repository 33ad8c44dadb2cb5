// TrueType fonts through stb_truetype: metrics, layout and the glyph atlas.
#include "engine/draw/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/File.h"
#include "engine/core/Log.h"
#include "engine/draw/TrueTypeCheck.h"
#include "engine/draw/Utf8.h"

namespace engine {

namespace {

// Loads a TrueType font, lays text out into lines, and rasterises glyphs on demand into pages of
// white pixels with coverage in alpha. FromMemory checks the tables and fills in the metrics, on
// which the measuring and layout methods rely. Layout works in the caller's units and never
// touches the pages, while GetGlyphImage works in whole raster pixels, so a caller scales between
// the two. The packers, the pages and the glyph cache refer to each other by page index and are
// reset together.
constexpr int kMinRasterSize = 6;
constexpr int kMaxRasterSize = 256;
// Transparent border around every glyph, so that linear filtering never picks up a neighbour.
constexpr int kGlyphPadding = 1;

// Each size is the one before times 1.1, rounded: 6, 7, 8 and so on up to 15, then 17, 19, 21. The
// maximum with s + 1 guarantees progress, and the top size is appended after the loop so that it
// is on the ladder exactly once.
std::vector<int> MakeRasterLadder() {
  std::vector<int> ladder;
  for (int s = kMinRasterSize; s < kMaxRasterSize;) {
    ladder.push_back(s);
    s = std::max(s + 1, static_cast<int>(std::lround(s * 1.1)));
  }
  ladder.push_back(kMaxRasterSize);
  return ladder;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0; }

}  // namespace

// The packer's context keeps pointers into itself and into `nodes`, so a page must not move and
// its nodes must not be resized after stbrp_init_target. That is why the font holds pages through
// unique_ptr.
struct Font::Page {
  stbrp_context context;
  std::vector<stbrp_node> nodes;
};

// Defined here because the header only declares stbtt_fontinfo and Page, and unique_ptr needs the
// complete types to delete them.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, std::string* error) {
  std::vector<unsigned char> bytes;
  if (std::string why; !ReadFileBytes(path, bytes, &why, kMaxFontFileBytes)) {
    SetError(error, Format("{0}: {1}", path, why));
    return nullptr;
  }
  std::string reason;
  auto font = FromMemory(std::move(bytes), &reason, path);
  // FromMemory gives a reason without a path, so the path is put in front here, as for a read
  // error above.
  if (!font) SetError(error, Format("{0}: {1}", path, reason));
  return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<unsigned char> data, std::string* error,
                                       std::string name) {
  if (data.size() > kMaxFontFileBytes) {
    SetError(error, "the font is larger than the 32 MiB a font may have");
    return nullptr;
  }
  // The glyph reader trusts every offset in the file: it gets only fonts whose tables were
  // checked against the file.
  TrueTypeFacts facts;
  if (std::string why; !CheckTrueType(data, &facts, &why)) {
    SetError(error, why);
    return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->name_ = std::move(name);
  // stbtt_InitFont stores a pointer to these bytes and does not copy them. They must be in their
  // final place before the call below and stay unchanged as long as the font lives.
  font->data_ = std::move(data);
  font->numGlyphs_ = facts.numGlyphs;
  font->info_ = std::make_unique<stbtt_fontinfo>();
  int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(font->info_.get(), font->data_.data(), offset)) {
    SetError(error, "not a TrueType font");
    return nullptr;
  }
  // One font unit expressed in ems. With 2048 units per em, an advance of 1024 units at size 32
  // becomes 1024 / 2048 * 32 = 16.
  font->emScale_ = stbtt_ScaleForMappingEmToPixels(font->info_.get(), 1.0f);
  stbtt_GetFontVMetrics(font->info_.get(), &font->ascent_, &font->descent_, &font->lineGap_);
  // The negated comparison also rejects NaN. An ascent above the descent gives every line box a
  // positive height at a positive size.
  if (!(font->emScale_ > 0) || !std::isfinite(font->emScale_) || font->ascent_ <= font->descent_) {
    SetError(error, "the font has no usable metrics");
    return nullptr;
  }
  return font;
}

int Font::FindGlyph(char32_t codePoint) const {
  // A character map may name glyphs the font does not have: those are missing letters.
  return KnownGlyph(stbtt_FindGlyphIndex(info_.get(), static_cast<int>(codePoint)));
}

float Font::Advance(int glyph, float size) const {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info_.get(), KnownGlyph(glyph), &advance, &bearing);
  return static_cast<float>(advance) * emScale_ * size;
}

float Font::Kerning(int glyph, int nextGlyph, float size) const {
  return static_cast<float>(
             stbtt_GetGlyphKernAdvance(info_.get(), KnownGlyph(glyph), KnownGlyph(nextGlyph))) *
         emScale_ * size;
}

// Lays the text out with wrapping off and takes the widest line. Trailing spaces do not count, so
// "ab " measures the same as "ab".
float Font::MeasureWidth(std::string_view utf8, float size) const {
  TextLayoutOptions options;
  options.size = size;
  options.wrap = false;
  TextLayout layout = Layout(utf8, options);
  float widest = 0;
  for (const TextLine& line : layout.lines) widest = std::max(widest, line.width);
  return widest;
}

// Works in two passes, since the vertical alignment needs the number of lines before any baseline
// can be placed. An empty text still yields one line without glyphs, so the result has a height
// and a baseline.
TextLayout Font::Layout(std::string_view utf8, const TextLayoutOptions& options) const {
  TextLayout out;
  float size = options.size;
  out.ascent = Ascent(size);
  out.descent = Descent(size);
  // lineSpacing stretches only the distance between baselines; a single line keeps its height.
  out.lineHeight = LineHeight(size) * options.lineSpacing;
  // With an infinite width the overflow test below never succeeds, so only "\n" breaks lines.
  float maxWidth = options.wrap && options.rect.width > 0 ? options.rect.width
                                                          : std::numeric_limits<float>::infinity();

  std::vector<CodePoint> cps = DecodeUtf8(utf8);
  // Pass 1: letters with their advances (kerning within a paragraph), lines broken greedily.
  struct Pending {
    int glyph;
    char32_t cp;
    std::size_t byte;
    float advance;
    float kern;  // kerning with the letter after it
  };
  std::vector<Pending> letters;
  letters.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i].value;
    // Dropping "\r" makes "\r\n" break a line once.
    if (c == U'\r') continue;
    // Glyph -1 marks a line break and never reaches the output, because no span includes it. A tab
    // borrows the glyph of a space but keeps its own code point.
    int g = c == U'\n' ? -1 : FindGlyph(c == U'\t' ? U' ' : c);
    letters.push_back({g, c, cps[i].byteOffset, 0, 0});
  }
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (letters[i].glyph < 0) continue;
    letters[i].advance = Advance(letters[i].glyph, size);
    if (i + 1 < letters.size() && letters[i + 1].glyph >= 0) {
      letters[i].kern = Kerning(letters[i].glyph, letters[i + 1].glyph, size);
    }
  }

  struct LineSpan {
    std::size_t begin, end;  // letters [begin, end) drawn on the line
    std::size_t next;        // where the next line starts
  };
  std::vector<LineSpan> spans;
  std::size_t i = 0;
  // The equality matters: for "a\n" the second round starts at letters.size() and adds the empty
  // last line.
  while (i <= letters.size()) {
    std::size_t begin = i;
    float x = 0;
    std::size_t lastBreak = SIZE_MAX;  // index of the space where the line may end
    std::size_t j = i;
    bool ended = false;
    for (; j < letters.size(); ++j) {
      const Pending& p = letters[j];
      if (p.glyph < 0) {  // "\n"
        spans.push_back({begin, j, j + 1});
        ended = true;
        break;
      }
      // Spaces are never tested against the width. They may hang over the edge, and only the next
      // visible letter can cause a wrap.
      if (IsSpace(p.cp)) {
        lastBreak = j;
        x += p.advance + p.kern;
        continue;
      }
      // Requiring j > begin leaves at least one letter on each wrapped line, so the loop advances
      // even in a box narrower than a letter.
      if (x + p.advance > maxWidth && j > begin) {
        if (lastBreak != SIZE_MAX) {
          // Drop the run of spaces at the break.
          std::size_t end = lastBreak;
          while (end > begin && IsSpace(letters[end - 1].cp)) --end;
          // The next line starts after the last space, and the letters from there to j are
          // measured again. With "aa bb", advances of 1, no kerning and a width of 4, the last b
          // would reach 5: the first line is letters 0 to 2 and the next starts at 3.
          std::size_t next = lastBreak + 1;
          spans.push_back({begin, end, next});
        } else {
          // No space to break at: the word is split before letter j and nothing is dropped.
          spans.push_back({begin, j, j});
        }
        ended = true;
        break;
      }
      x += p.advance + p.kern;
    }
    if (!ended) {
      spans.push_back({begin, letters.size(), letters.size() + 1});
      break;
    }
    i = spans.back().next;
    if (i > letters.size()) break;
  }
  if (spans.empty()) spans.push_back({0, 0, 1});

  // Pass 2: vertical and horizontal alignment.
  int lineCount = static_cast<int>(spans.size());
  // Three lines with a line height of 1.2, ascent 0.9 and descent -0.3 make 2 * 1.2 + 1.2 = 3.6.
  // Centred on y = 0, the first baseline is 1.8 - 0.9 = 0.9 and the last line's bottom is -1.8.
  float blockHeight =
      static_cast<float>(lineCount - 1) * out.lineHeight + (out.ascent - out.descent);
  const Rect& r = options.rect;
  float firstBaseline;
  switch (options.vertical) {
    case VerticalAlign::Top:
      firstBaseline = r.yMax() - out.ascent;
      break;
    case VerticalAlign::Middle:
      firstBaseline = r.center().y + blockHeight * 0.5f - out.ascent;
      break;
    case VerticalAlign::Bottom:
    default:
      // The last line's descent rests on the bottom edge; y points up, so the first baseline lies
      // above it by the lines in between.
      firstBaseline = r.yMin() - out.descent + static_cast<float>(lineCount - 1) * out.lineHeight;
      break;
  }

  float boundsLeft = std::numeric_limits<float>::infinity(), boundsRight = -boundsLeft;
  for (int li = 0; li < lineCount; ++li) {
    const LineSpan& s = spans[static_cast<std::size_t>(li)];
    // Kerning applies between letters of one line only.
    auto step = [&](std::size_t k) {
      return letters[k].advance + (k + 1 < s.end ? letters[k].kern : 0.0f);
    };
    float width = 0, pen = 0;
    for (std::size_t k = s.begin; k < s.end; ++k) {
      // Only visible letters move the width forward, so right-aligned and centred lines ignore
      // trailing spaces, while leading ones still count.
      if (!IsSpace(letters[k].cp)) width = pen + letters[k].advance;
      pen += step(k);
    }
    TextLine line;
    line.firstGlyph = static_cast<int>(out.glyphs.size());
    line.glyphCount = static_cast<int>(s.end - s.begin);
    line.width = width;
    line.baseline = firstBaseline - static_cast<float>(li) * out.lineHeight;
    switch (options.horizontal) {
      case HorizontalAlign::Left:
        line.left = r.xMin();
        break;
      case HorizontalAlign::Center:
        line.left = r.center().x - width * 0.5f;
        break;
      case HorizontalAlign::Right:
      default:
        line.left = r.xMax() - width;
        break;
    }
    line.byteBegin = s.begin < letters.size() ? letters[s.begin].byte : utf8.size();
    // This is the offset of the first letter not drawn on the line, so spaces dropped at a wrap
    // lie between two lines' ranges. In "ab\r\ncd" the first line covers bytes 0 to 3, including
    // the "\r" that has no glyph.
    line.byteEnd = s.end < letters.size() ? letters[s.end].byte : utf8.size();
    float x = line.left;
    for (std::size_t k = s.begin; k < s.end; ++k) {
      out.glyphs.push_back(
          {letters[k].glyph, letters[k].cp, letters[k].byte, x, line.baseline, step(k), li});
      x += step(k);
    }
    boundsLeft = std::min(boundsLeft, line.left);
    boundsRight = std::max(boundsRight, line.left + width);
    out.lines.push_back(line);
  }
  float top = firstBaseline + out.ascent;
  float bottom = out.lines.back().baseline + out.descent;
  out.bounds = Rect::MinMax(boundsLeft, bottom, boundsRight, top);
  return out;
}

int Font::RasterSizeFor(float pixels) {
  static const std::vector<int> ladder = MakeRasterLadder();
  // Written so that NaN also takes the smallest size. Otherwise the first step not below the
  // request wins: 15.2 gives 17, and 300 falls through to 256.
  if (!(pixels > 0)) return ladder.front();
  for (int s : ladder) {
    if (static_cast<float>(s) >= pixels) return s;
  }
  return ladder.back();
}

bool Font::AddPage() {
  if (pages_.size() >= static_cast<std::size_t>(kMaxPages)) return false;
  auto page = std::make_unique<Page>();
  // One node per pixel of width is what stb_rect_pack needs to consider every position.
  page->nodes.resize(kPageSize);
  stbrp_init_target(&page->context, kPageSize, kPageSize, page->nodes.data(),
                    static_cast<int>(page->nodes.size()));
  // packers_ and pages_ grow together: an index into one is the index of the same page in the
  // other.
  packers_.push_back(std::move(page));
  auto texture = std::make_shared<Texture>(kPageSize, kPageSize);
  // White letters whose coverage is the alpha, so text shares the sprites' shader and tint.
  Color32* pixels = texture->data();
  for (std::size_t i = 0; i < texture->GetPixels().size(); ++i) pixels[i] = {255, 255, 255, 0};
  // At 512 pixels a page could otherwise fit into a renderer's shared atlas, although its pixels
  // change with new letters.
  texture->SetAtlasAllowed(false);
  texture->Apply();
  pages_.push_back(std::move(texture));
  return true;
}

// Cached glyphs name pages by index, so they have to go with the pages. The count of rasterised
// glyphs carries on.
void Font::ResetPages() {
  packers_.clear();
  pages_.clear();
  glyphs_.clear();
}

const GlyphImage& Font::GetGlyphImage(int glyph, int pixelSize) {
  glyph = KnownGlyph(glyph);
  pixelSize = std::clamp(pixelSize, kMinRasterSize, kMaxRasterSize);
  // Both values are brought into range first, so equivalent requests share one entry. The size is
  // at most 256 and fits the low 16 bits: glyph 5 at size 17 has the key 5 * 65536 + 17 = 327697.
  std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(glyph)) << 16) |
                      static_cast<std::uint64_t>(pixelSize);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;

  GlyphImage image;
  image.pixelSize = pixelSize;
  float scale = emScale_ * static_cast<float>(pixelSize);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(info_.get(), glyph, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  // A glyph with an empty box, or one over 510 pixels on a side, is cached with page -1, so it is
  // not examined again until the pages are reset.
  if (w <= 0 || h <= 0 || w + 2 * kGlyphPadding > kPageSize || h + 2 * kGlyphPadding > kPageSize) {
    return glyphs_.emplace(key, image).first->second;
  }

  stbrp_rect rect{};
  rect.w = w + 2 * kGlyphPadding;
  rect.h = h + 2 * kGlyphPadding;
  int pageIndex = -1;
  // The first attempt tries the existing pages, then a new one. If the page limit is reached,
  // everything is dropped and the second attempt packs into a fresh first page. An index from an
  // earlier result may then mean another page, so callers must fetch its texture before asking for
  // the next glyph.
  for (int attempt = 0; attempt < 2 && pageIndex < 0; ++attempt) {
    for (std::size_t p = 0; p < packers_.size(); ++p) {
      rect.was_packed = 0;
      if (stbrp_pack_rects(&packers_[p]->context, &rect, 1) && rect.was_packed) {
        pageIndex = static_cast<int>(p);
        break;
      }
    }
    if (pageIndex < 0 && AddPage()) {
      rect.was_packed = 0;
      if (stbrp_pack_rects(&packers_.back()->context, &rect, 1) && rect.was_packed) {
        pageIndex = static_cast<int>(packers_.size()) - 1;
      }
    }
    if (pageIndex < 0 && attempt == 0) {
      // Every page is full: start over. Pages already handed out stay alive with their owners.
      ResetPages();
    }
  }
  if (pageIndex < 0) return glyphs_.emplace(key, image).first->second;

  // Rasterised into a tight buffer of its own first, because the rows have to be turned over on
  // their way into the page.
  std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  stbtt_MakeGlyphBitmap(info_.get(), bitmap.data(), w, h, w, scale, scale, glyph);
  Texture& page = *pages_[static_cast<std::size_t>(pageIndex)];
  int left = rect.x + kGlyphPadding, bottomRow = rect.y + kGlyphPadding;
  Color32* pixels = page.data();
  for (int row = 0; row < h; ++row) {
    // The bitmap starts with its top row; the page with its bottom one.
    int y = bottomRow + (h - 1 - row);
    Color32* dst = pixels + static_cast<std::size_t>(y) * kPageSize + left;
    const unsigned char* src = bitmap.data() + static_cast<std::size_t>(row) * w;
    for (int x = 0; x < w; ++x) dst[x] = {255, 255, 255, src[x]};
  }
  page.Apply();
  ++rasterisedCount_;

  image.page = pageIndex;
  constexpr float inv = 1.0f / static_cast<float>(kPageSize);
  // The rectangle leaves out the padding, so it matches the w x h bitmap exactly.
  image.uv = Rect(static_cast<float>(left) * inv, static_cast<float>(bottomRow) * inv,
                  static_cast<float>(w) * inv, static_cast<float>(h) * inv);
  image.left = static_cast<float>(x0);
  image.right = static_cast<float>(x1);
  // stb_truetype's box has y pointing down from the baseline, hence the signs: y0 = -12 and y1 = 3
  // become top 12 and bottom -3.
  image.top = static_cast<float>(-y0);
  image.bottom = static_cast<float>(-y1);
  return glyphs_.emplace(key, image).first->second;
}

}  // namespace engine
