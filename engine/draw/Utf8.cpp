// UTF-8 decoding and encoding.
#include "engine/draw/Utf8.h"

namespace engine {

// Decoding walks the bytes once: the lead byte sets the sequence length and the smallest value
// that length may carry, continuation bytes add six bits each, and the finished value is checked
// last. Encoding splits a value back into the same groups. The length of the last letter comes
// from decoding just the end of the text.
std::vector<CodePoint> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  std::size_t i = 0, n = text.size();
  while (i < n) {
    std::size_t start = i;
    unsigned char c = static_cast<unsigned char>(text[i]);
    int len;
    char32_t cp;
    char32_t minimum;
    if (c < 0x80) {
      out.push_back({c, start});
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, minimum = 0x10000;
    } else {
      out.push_back({kReplacementCharacter, start});
      ++i;
      continue;
    }
    // The lead byte already counts as read, so even a broken sequence moves on by at least one
    // byte. E2 82 AC starts as 0x02, grows to 0x82 and ends as 0x20AC.
    int got = 1;
    while (got < len && i + got < n) {
      unsigned char cc = static_cast<unsigned char>(text[i + got]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
      ++got;
    }
    if (got < len) {
      // A truncated sequence: replace what was read and go on at the byte that broke it.
      out.push_back({kReplacementCharacter, start});
      i += static_cast<std::size_t>(got);
      continue;
    }
    i += static_cast<std::size_t>(len);
    // C0 80 is well formed but yields 0, below the minimum 0x80, so the pair becomes one U+FFFD.
    bool valid = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out.push_back({valid ? cp : kReplacementCharacter, start});
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9: the upper bits, 3, go into the lead byte and the low six, 0x29, into
    // the next.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// No sequence is longer than four bytes, so the cost does not grow with the text. For the six
// bytes of "abc€" the tail is "c€", its last offset is 1, and the result is 4 - 1 = 3.
std::size_t LastCodePointLength(std::string_view text) {
  if (text.empty()) return 0;
  std::vector<CodePoint> cps = DecodeUtf8(text.substr(text.size() > 4 ? text.size() - 4 : 0));
  // Decoding only the tail may start inside a sequence; the last decoded unit is still whole.
  return (text.size() > 4 ? 4 : text.size()) - cps.back().byteOffset;
}

}  // namespace engine
