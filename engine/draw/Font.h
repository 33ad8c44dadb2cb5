// TrueType fonts: metrics, measurement and line layout with alignment and word wrapping, and
// glyphs rasterised on demand into the font's own atlas pages at the pixel size a frame needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/draw/Rect.h"
#include "engine/draw/Texture.h"

struct stbtt_fontinfo;
struct stbrp_context;

namespace engine {

enum class HorizontalAlign { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlign { Top = 0, Middle = 1, Bottom = 2 };

struct TextLayoutOptions {
  // The em size (the font's design square) in the caller's units, world or local.
  float size = 1;
  // The box the lines are aligned in. Lines may stick out of it (nothing is clipped).
  Rect rect;
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  // Break lines at spaces (or inside a word longer than the box) to fit rect.width. A width of
  // 0 or less never wraps. Explicit "\n" always breaks.
  bool wrap = true;
  // Multiplies the font's line height.
  float lineSpacing = 1;
};

struct LaidOutGlyph {
  int glyph;  // glyph index in the font; 0 is the font's "missing letter" shape
  char32_t codePoint;
  std::size_t byteOffset;  // where the letter starts in the UTF-8 text
  float x;                 // pen position (left of the advance) in the caller's units
  float baseline;          // y of the line's baseline
  float advance;           // horizontal advance, kerning with the next letter included
  int line;
};

struct TextLine {
  int firstGlyph = 0;
  int glyphCount = 0;  // spaces that ended a wrapped line are not counted
  float left = 0;      // x where the line starts after alignment
  float width = 0;     // without trailing spaces
  float baseline = 0;
  std::size_t byteBegin = 0, byteEnd = 0;  // the part of the text on this line
};

struct TextLayout {
  std::vector<LaidOutGlyph> glyphs;
  std::vector<TextLine> lines;
  float lineHeight = 0;  // distance between baselines
  float ascent = 0;      // above the baseline, positive
  float descent = 0;     // below the baseline, negative
  // Union of the line boxes (from the top of the first line to the bottom of the last).
  Rect bounds;
};

// A glyph's picture in one of the font's pages. The box is in raster pixels relative to the pen
// position on the baseline, y up; `uv` is the matching part of the page in normalised
// coordinates.
struct GlyphImage {
  int page = -1;  // -1: nothing to draw (a space)
  Rect uv;
  float left = 0, bottom = 0, right = 0, top = 0;
  int pixelSize = 0;
};

class Font final {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a TrueType file. Null with a reason in *error when the file is missing, not a font,
  // or damaged: its tables are checked against the file before any glyph is read.
  static std::shared_ptr<Font> Load(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<Font> FromMemory(std::vector<unsigned char> data,
                                          std::string* error = nullptr, std::string name = "font");

  const std::string& name() const { return name_; }

  // Glyph index for a code point; 0 when the font lacks it.
  int FindGlyph(char32_t codePoint) const;
  bool HasGlyph(char32_t codePoint) const { return FindGlyph(codePoint) != 0; }

  // Metrics at an em size, in the same units as the size.
  float Ascent(float size) const { return ascent_ * emScale_ * size; }
  float Descent(float size) const { return descent_ * emScale_ * size; }
  float LineHeight(float size) const {
    return static_cast<float>(ascent_ - descent_ + lineGap_) * emScale_ * size;
  }
  float Advance(int glyph, float size) const;
  float Kerning(int glyph, int nextGlyph, float size) const;

  // Width of the widest line of the text, without wrapping.
  float MeasureWidth(std::string_view utf8, float size) const;
  // Lines and letter positions of a text in a box; see TextLayoutOptions.
  TextLayout Layout(std::string_view utf8, const TextLayoutOptions& options) const;

  // The raster size used for text that covers `pixels` screen pixels per em: the next step up
  // on a ladder of sizes about 10% apart (6 to 256), so that glyphs are drawn at most slightly
  // reduced and an animated size does not rasterise a new set of glyphs every frame.
  static int RasterSizeFor(float pixels);

  // The glyph rasterised at a raster size, rendered into a page on first use. A returned
  // reference is valid until the next call.
  const GlyphImage& GetGlyphImage(int glyph, int pixelSize);
  // The pages with the rasterised glyphs: white letters in the alpha channel. When the pages
  // are full the font starts over with empty ones (earlier pages stay valid for whoever still
  // holds them).
  const std::vector<std::shared_ptr<Texture>>& pages() const { return pages_; }
  // Pages are small and many rather than large and few: a page costs its memory twice (here
  // and on the GPU) from its first letter on, and every new letter uploads its page again.
  static constexpr int kPageSize = 512;
  static constexpr int kMaxPages = 16;
  // Number of glyph pictures rendered so far (to see that the cache works).
  std::size_t rasterisedCount() const { return rasterisedCount_; }

 private:
  Font() = default;
  // The glyph itself when the font has it, else 0 (the missing letter).
  int KnownGlyph(int glyph) const { return glyph >= 0 && glyph < numGlyphs_ ? glyph : 0; }
  bool AddPage();
  void ResetPages();

  std::string name_;
  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  int numGlyphs_ = 0;
  float emScale_ = 0;  // font units to em
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;

  struct Page;
  std::vector<std::unique_ptr<Page>> packers_;
  std::vector<std::shared_ptr<Texture>> pages_;
  std::unordered_map<std::uint64_t, GlyphImage> glyphs_;
  std::size_t rasterisedCount_ = 0;
};

}  // namespace engine
