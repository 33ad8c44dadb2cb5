// The TrueType check: every read the glyph reader makes, bounded in advance. It follows the
// reader's own steps (which table record it picks, how it walks a glyph's flags, which fields it
// reads before it tests them), so that a font passing here is read within the file.
#include "engine/draw/TrueTypeCheck.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

using U64 = std::uint64_t;

// Deeper composites, or composites that expand to more points, are refused: the reader expands
// them by recursion, and real fonts nest two or three levels.
constexpr int kMaxCompositeDepth = 16;
constexpr U64 kMaxGlyphPoints = U64{1} << 20;

// A table: where it starts in the file and how long it is. Reads are offsets into the table.
struct Table {
  const unsigned char* base = nullptr;
  U64 length = 0;
  bool Has(U64 at, U64 n) const { return at <= length && n <= length - at; }
  unsigned U8(U64 at) const { return base[at]; }
  unsigned U16(U64 at) const { return (unsigned{base[at]} << 8) | base[at + 1]; }
  int S16(U64 at) const { return static_cast<std::int16_t>(U16(at)); }
  U64 U32(U64 at) const { return (U64{U16(at)} << 16) | U16(at + 2); }
  Table Sub(U64 at) const { return {base + at, length - at}; }  // at <= length
};

class Checker final {
 public:
  Checker(std::vector<unsigned char>& data, std::string* why) : data_(data), why_(why) {}

  bool Run(TrueTypeFacts* facts) {
    file_ = {data_.data(), data_.size()};
    if (!file_.Has(0, 12)) return Fail("the file is too short for a font");
    const U64 version = file_.U32(0);
    if (version == 0x4f54544f) return Fail("fonts with PostScript (CFF) outlines are not read");
    if (version == 0x74746366) return Fail("font collections are not read");
    if (version != 0x00010000 && version != 0x74727565) return Fail("not a TrueType font");
    if (!FindTables()) return false;
    if (!CheckHead() || !CheckMaxp() || !CheckHorizontal() || !CheckGlyphs() || !CheckCmap())
      return false;
    if (gpos_.base ? !CheckGpos() : (kern_.base && !CheckKern())) return false;
    if (facts) facts->numGlyphs = numGlyphs_;
    return true;
  }

 private:
  bool Fail(std::string reason) {
    if (why_) *why_ = std::move(reason);
    return false;
  }
  bool Damaged(const char* table) {
    return Fail(std::string("the ") + table + " table is damaged");
  }

  // The directory entries within the file, each table within it; the reader takes the first
  // entry of a tag.
  bool FindTables() {
    const unsigned count = file_.U16(4);
    if (!file_.Has(12, U64{16} * count)) return Fail("the table directory runs past the end");
    struct Wanted {
      const char* tag;
      Table* table;
    } wanted[] = {{"cmap", &cmap_}, {"loca", &loca_}, {"head", &head_},
                  {"glyf", &glyf_}, {"hhea", &hhea_}, {"hmtx", &hmtx_},
                  {"kern", &kern_}, {"GPOS", &gpos_}, {"maxp", &maxp_}};
    for (const Wanted& w : wanted) {
      for (unsigned i = 0; i < count; ++i) {
        const U64 entry = 12 + U64{16} * i;
        if (std::memcmp(file_.base + entry, w.tag, 4) != 0) continue;
        const U64 offset = file_.U32(entry + 8), length = file_.U32(entry + 12);
        // The reader takes an offset of 0 for a missing table.
        if (offset == 0) break;
        if (!file_.Has(offset, length))
          return Fail(std::string("the ") + w.tag + " table lies outside the file");
        *w.table = {file_.base + offset, length};
        break;
      }
    }
    for (const Wanted& w : wanted) {
      const bool optional = w.table == &kern_ || w.table == &gpos_;
      if (!optional && !w.table->base)
        return Fail(std::string("the font has no ") + w.tag + " table");
    }
    return true;
  }

  bool CheckHead() {
    if (!head_.Has(0, 54)) return Damaged("head");
    locaLong_ = head_.U16(50) == 1;
    if (head_.U16(50) > 1) return Fail("the head table names an unknown glyph index format");
    return true;
  }

  bool CheckMaxp() {
    if (!maxp_.Has(0, 6)) return Damaged("maxp");
    numGlyphs_ = static_cast<int>(maxp_.U16(4));
    if (numGlyphs_ == 0) return Fail("the font has no glyphs");
    return true;
  }

  bool CheckHorizontal() {
    if (!hhea_.Has(0, 36)) return Damaged("hhea");
    const U64 longMetrics = hhea_.U16(34);
    const U64 glyphs = static_cast<U64>(numGlyphs_);
    // A glyph past the long metrics reads the last of them and its own bearing after them.
    const U64 needed =
        glyphs <= longMetrics ? 4 * glyphs : 4 * longMetrics + 2 * (glyphs - longMetrics);
    if (longMetrics == 0 || !hmtx_.Has(0, needed)) return Damaged("hmtx");
    return true;
  }

  U64 GlyphOffset(int glyph) const {
    return locaLong_ ? loca_.U32(U64{4} * static_cast<U64>(glyph))
                     : U64{2} * loca_.U16(U64{2} * static_cast<U64>(glyph));
  }

  // Every glyph's outline within its part of glyf, read the way the reader reads it; composite
  // glyphs refer to glyphs that exist, without cycles and not too deep.
  bool CheckGlyphs() {
    const U64 entries = static_cast<U64>(numGlyphs_) + 1;
    if (!loca_.Has(0, entries * (locaLong_ ? 4 : 2))) return Damaged("loca");
    components_.assign(static_cast<std::size_t>(numGlyphs_), {});
    points_.assign(static_cast<std::size_t>(numGlyphs_), 0);
    for (int g = 0; g < numGlyphs_; ++g) {
      const U64 start = GlyphOffset(g), end = GlyphOffset(g + 1);
      if (start > end || end > glyf_.length) return Damaged("loca");
      if (start == end) continue;  // an empty glyph: the reader reads nothing
      if (!CheckGlyph(g, Table{glyf_.base + start, end - start})) return false;
    }
    return CheckComposites();
  }

  bool CheckGlyph(int g, const Table& glyph) {
    if (!glyph.Has(0, 10)) return Damaged("glyf");
    const int contours = glyph.S16(0);
    if (contours > 0) return CheckSimpleGlyph(g, glyph, static_cast<U64>(contours));
    if (contours < 0) return CheckCompositeGlyph(g, glyph);
    return true;
  }

  bool CheckSimpleGlyph(int g, const Table& glyph, U64 contours) {
    // End points, then the instructions' length and the instructions.
    if (!glyph.Has(10, 2 * contours + 2)) return Damaged("glyf");
    const U64 points = U64{glyph.U16(10 + 2 * contours - 2)} + 1;
    const U64 instructions = glyph.U16(10 + 2 * contours);
    U64 at = 10 + 2 * contours + 2;
    if (!glyph.Has(at, instructions)) return Damaged("glyf");
    at += instructions;
    // Flags with their repeat counts, one per point; then the x and y steps they call for.
    std::vector<unsigned char> flags(static_cast<std::size_t>(points));
    unsigned flag = 0, repeat = 0;
    for (U64 i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (!glyph.Has(at, 1)) return Damaged("glyf");
        flag = glyph.U8(at++);
        if (flag & 8) {
          if (!glyph.Has(at, 1)) return Damaged("glyf");
          repeat = glyph.U8(at++);
        }
      } else {
        --repeat;
      }
      flags[static_cast<std::size_t>(i)] = static_cast<unsigned char>(flag);
    }
    for (unsigned shortBit : {2u, 4u}) {
      const unsigned sameBit = shortBit << 3;  // 16 for x, 32 for y
      for (unsigned char f : flags) {
        const U64 step = (f & shortBit) ? 1 : ((f & sameBit) ? 0 : 2);
        if (!glyph.Has(at, step)) return Damaged("glyf");
        at += step;
      }
    }
    // The reader starts a contour where the previous one ended, looking one point ahead when
    // it starts off the curve, and sizes its output for the contours the glyph declares: every
    // start must be one of them, and a look ahead must find a point.
    U64 nextStart = 0, started = 0;
    for (U64 i = 0; i < points; ++i) {
      if (i != nextStart) continue;
      if (started == contours) return Damaged("glyf");
      if (!(flags[static_cast<std::size_t>(i)] & 1)) {
        if (i + 1 >= points) return Damaged("glyf");
        if (flags[static_cast<std::size_t>(i + 1)] & 1) ++i;  // that point starts it
      }
      nextStart = U64{glyph.U16(10 + 2 * started)} + 1;
      ++started;
    }
    points_[static_cast<std::size_t>(g)] = points + 2 * contours;
    return true;
  }

  bool CheckCompositeGlyph(int g, const Table& glyph) {
    U64 at = 10;
    for (bool more = true; more;) {
      if (!glyph.Has(at, 4)) return Damaged("glyf");
      const unsigned flags = glyph.U16(at);
      const int component = glyph.S16(at + 2);
      at += 4;
      // Components placed by matching points are not read (the reader stops on them).
      if (!(flags & 2))
        return Fail("the font places composite glyphs by points, which is not read");
      at += (flags & 1) ? 4 : 2;
      if (flags & (1 << 3))
        at += 2;
      else if (flags & (1 << 6))
        at += 4;
      else if (flags & (1 << 7))
        at += 8;
      if (!glyph.Has(0, at)) return Damaged("glyf");
      if (component < 0 || component >= numGlyphs_)
        return Fail("a composite glyph refers to a glyph the font does not have");
      components_[static_cast<std::size_t>(g)].push_back(component);
      more = (flags & (1 << 5)) != 0;
    }
    return true;
  }

  // Depth first over the composite references with a stack of our own: a cycle, a chain
  // deeper than kMaxCompositeDepth or a glyph that expands to too many points is refused.
  bool CheckComposites() {
    enum : unsigned char { kNew, kOpen, kDone };
    std::vector<unsigned char> state(components_.size(), kNew);
    std::vector<int> heights(components_.size(), 0);  // levels of composites below a glyph
    struct Visit {
      int glyph;
      std::size_t next;
    };
    for (int root = 0; root < numGlyphs_; ++root) {
      if (state[static_cast<std::size_t>(root)] != kNew) continue;
      std::vector<Visit> stack{{root, 0}};
      state[static_cast<std::size_t>(root)] = kOpen;
      while (!stack.empty()) {
        Visit& v = stack.back();
        const auto& parts = components_[static_cast<std::size_t>(v.glyph)];
        if (v.next == parts.size()) {
          U64 total = points_[static_cast<std::size_t>(v.glyph)];
          int height = 0;
          for (int part : parts) {
            total += points_[static_cast<std::size_t>(part)];
            height = std::max(height, heights[static_cast<std::size_t>(part)] + 1);
          }
          if (total > kMaxGlyphPoints) return Fail("a composite glyph expands to too many points");
          if (height > kMaxCompositeDepth) return Fail("composite glyphs are nested too deep");
          points_[static_cast<std::size_t>(v.glyph)] = total;
          heights[static_cast<std::size_t>(v.glyph)] = height;
          state[static_cast<std::size_t>(v.glyph)] = kDone;
          stack.pop_back();
          continue;
        }
        const int part = parts[v.next++];
        const unsigned char s = state[static_cast<std::size_t>(part)];
        if (s == kOpen) return Fail("a composite glyph contains itself");
        if (s == kDone) continue;
        if (static_cast<int>(stack.size()) >= kMaxCompositeDepth)
          return Fail("composite glyphs are nested too deep");
        state[static_cast<std::size_t>(part)] = kOpen;
        stack.push_back({part, 0});
      }
    }
    return true;
  }

  // The subtables the reader picks (every Microsoft Unicode or Unicode platform record; the
  // last one wins), each of a format it reads, with its arrays within cmap.
  bool CheckCmap() {
    if (!cmap_.Has(0, 4)) return Damaged("cmap");
    const U64 records = cmap_.U16(2);
    if (!cmap_.Has(4, 8 * records)) return Damaged("cmap");
    bool any = false;
    for (U64 i = 0; i < records; ++i) {
      const U64 record = 4 + 8 * i;
      const unsigned platform = cmap_.U16(record), encoding = cmap_.U16(record + 2);
      const bool picked = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
      if (!picked) continue;
      const U64 offset = cmap_.U32(record + 4);
      // The reader takes a subtable at offset 0 (the cmap header) for no subtable at all.
      if (offset == 0) continue;
      if (!cmap_.Has(offset, 2)) return Damaged("cmap");
      if (!CheckCmapSubtable(offset)) return false;
      any = true;
    }
    if (!any) return Fail("the font has no Unicode character map");
    return true;
  }

  bool CheckCmapSubtable(U64 offset) {
    const Table t = cmap_.Sub(offset);
    switch (t.U16(0)) {
      case 0:
        // The reader reads 6 + c for every c below "length - 6".
        if (!t.Has(0, 6) || (t.U16(2) > 6 && !t.Has(0, t.U16(2)))) return Damaged("cmap");
        return true;
      case 6:
        if (!t.Has(0, 10) || !t.Has(10, U64{2} * t.U16(8))) return Damaged("cmap");
        return true;
      case 4:
        return CheckCmapFormat4(offset);
      case 12:
      case 13:
        if (!t.Has(0, 16) || !t.Has(16, 12 * t.U32(12))) return Damaged("cmap");
        return true;
      default:
        return Fail("the font's character map is of a format that is not read");
    }
  }

  bool CheckCmapFormat4(U64 offset) {
    const Table t = cmap_.Sub(offset);
    if (!t.Has(0, 14)) return Damaged("cmap");
    const U64 segments = t.U16(6) >> 1;
    if (segments == 0) return Damaged("cmap");
    // endCode[], a pad, startCode[], idDelta[], idRangeOffset[].
    const U64 ends = 14, starts = ends + 2 * segments + 2, rangeOffsets = starts + 4 * segments;
    if (!t.Has(0, rangeOffsets + 2 * segments)) return Damaged("cmap");
    // The reader's binary search steps by the header's search fields: set them from the count,
    // so that it stays within the segments whatever the file said.
    U64 power = 1, log2 = 0;
    while (power * 2 <= segments) {
      power *= 2;
      ++log2;
    }
    unsigned char* header = data_.data() + (t.base - data_.data());
    auto put16 = [header](U64 at, U64 v) {
      header[at] = static_cast<unsigned char>(v >> 8);
      header[at + 1] = static_cast<unsigned char>(v);
    };
    put16(8, 2 * power);
    put16(10, log2);
    put16(12, 2 * segments - 2 * power);
    // A segment that maps through the glyph array reads it for every code it covers.
    for (U64 i = 0; i < segments; ++i) {
      const U64 start = t.U16(starts + 2 * i), end = t.U16(ends + 2 * i);
      const U64 rangeOffset = t.U16(rangeOffsets + 2 * i);
      if (rangeOffset == 0 || start > end) continue;
      if (!t.Has(rangeOffsets + 2 * i + rangeOffset, 2 * (end - start) + 2)) return Damaged("cmap");
    }
    return true;
  }

  bool CheckKern() {
    // The reader reads the first subtable's header when there is one, then its pairs when its
    // coverage is exactly "horizontal".
    if (!kern_.Has(0, 4)) return Damaged("kern");
    if (kern_.U16(2) < 1) return true;
    if (!kern_.Has(0, 10)) return Damaged("kern");
    if (kern_.U16(8) != 1) return true;
    if (!kern_.Has(0, 12) || !kern_.Has(18, U64{6} * kern_.U16(10))) return Damaged("kern");
    return true;
  }

  // The largest index a coverage table gives, or -1 for none; false when it is damaged.
  static bool CoverageReach(const Table& t, long long& reach) {
    reach = -1;
    if (!t.Has(0, 4)) return false;
    const U64 count = t.U16(2);
    switch (t.U16(0)) {
      case 1:
        if (!t.Has(4, 2 * count)) return false;
        reach = static_cast<long long>(count) - 1;
        return true;
      case 2:
        if (!t.Has(4, 6 * count)) return false;
        for (U64 i = 0; i < count; ++i) {
          const U64 start = t.U16(4 + 6 * i), end = t.U16(6 + 6 * i), first = t.U16(8 + 6 * i);
          if (start <= end) reach = std::max(reach, static_cast<long long>(first + end - start));
        }
        return true;
      default:
        return true;  // not read
    }
  }

  static bool ClassDefFits(const Table& t) {
    if (!t.Has(0, 2)) return false;
    switch (t.U16(0)) {
      case 1:
        return t.Has(0, 6) && t.Has(6, U64{2} * t.U16(4));
      case 2:
        return t.Has(0, 4) && t.Has(4, U64{6} * t.U16(2));
      default:
        return true;  // not read
    }
  }

  // The reader's walk of the pair adjustments: every lookup's header, and the pair subtables
  // of the one kind it reads, with everything they point to.
  bool CheckGpos() {
    if (!gpos_.Has(0, 10)) return Damaged("GPOS");
    if (gpos_.U16(0) != 1 || gpos_.U16(2) != 0) return true;  // the reader stops there
    const U64 listAt = gpos_.U16(8);
    if (!gpos_.Has(listAt, 2)) return Damaged("GPOS");
    const Table list = gpos_.Sub(listAt);
    const U64 lookups = list.U16(0);
    if (!list.Has(2, 2 * lookups)) return Damaged("GPOS");
    for (U64 i = 0; i < lookups; ++i) {
      const U64 lookupAt = list.U16(2 + 2 * i);
      if (!list.Has(lookupAt, 6)) return Damaged("GPOS");
      const Table lookup = list.Sub(lookupAt);
      if (lookup.U16(0) != 2) continue;
      const U64 subtables = lookup.U16(4);
      if (!lookup.Has(6, 2 * subtables)) return Damaged("GPOS");
      for (U64 s = 0; s < subtables; ++s) {
        const U64 at = lookup.U16(6 + 2 * s);
        if (!lookup.Has(at, 4) || !CheckPairSubtable(lookup.Sub(at))) return Damaged("GPOS");
      }
    }
    return true;
  }

  static bool CheckPairSubtable(const Table& t) {
    const U64 coverageAt = t.U16(2);
    if (!t.Has(coverageAt, 0)) return false;
    long long reach = -1;
    if (!CoverageReach(t.Sub(coverageAt), reach)) return false;
    if (reach < 0) return true;  // no glyph is covered: nothing more is read
    const unsigned format = t.U16(0);
    if (format != 1 && format != 2) return true;
    if (!t.Has(0, 8)) return false;
    if (t.U16(4) != 4 || t.U16(6) != 0) return true;  // value formats the reader skips
    if (format == 1) {
      // The pair set's offset and its count are read for any covered index, before the index
      // is held against the number of pair sets.
      if (!t.Has(10, 2 * (static_cast<U64>(reach) + 1))) return false;
      const U64 sets = t.U16(8);
      for (U64 i = 0; i <= static_cast<U64>(reach); ++i) {
        const U64 setAt = t.U16(10 + 2 * i);
        if (!t.Has(setAt, 2)) return false;
        if (i < sets && !t.Has(setAt + 2, U64{4} * t.U16(setAt))) return false;
      }
      return true;
    }
    if (!t.Has(0, 16)) return false;
    const U64 class1At = t.U16(8), class2At = t.U16(10);
    if (!t.Has(class1At, 0) || !t.Has(class2At, 0)) return false;
    if (!ClassDefFits(t.Sub(class1At)) || !ClassDefFits(t.Sub(class2At))) return false;
    return t.Has(16, U64{2} * t.U16(12) * t.U16(14));
  }

  std::vector<unsigned char>& data_;
  std::string* why_;
  Table file_, cmap_, loca_, head_, glyf_, hhea_, hmtx_, kern_, gpos_, maxp_;
  bool locaLong_ = false;
  int numGlyphs_ = 0;
  std::vector<std::vector<int>> components_;
  std::vector<U64> points_;
};

}  // namespace

bool CheckTrueType(std::vector<unsigned char>& data, TrueTypeFacts* facts, std::string* why) {
  return Checker(data, why).Run(facts);
}

}  // namespace engine
