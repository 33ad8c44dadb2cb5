// Checks a TrueType file against its own size before the glyph reader sees it: the reader takes
// every offset and count in the file on trust, so a cut or damaged font would make it read
// outside the file (or recurse without end through composite glyphs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// What the font reader may rely on once the check passed.
struct TrueTypeFacts {
  int numGlyphs = 0;  // every glyph index handed to the reader must be below this
};

// True when every table the reader uses (offset table, table directory, head, hhea, hmtx, maxp,
// loca, glyf with every glyph's outline, the cmap subtables it picks, kern or GPOS) lies within
// the file and within its table, with counts that agree. Otherwise false with the reason. The
// search fields of a format 4 cmap are rewritten from its segment count (the reader steps by
// them; fonts in the wild often get them wrong).
bool CheckTrueType(std::vector<unsigned char>& data, TrueTypeFacts* facts, std::string* why);

}  // namespace engine
