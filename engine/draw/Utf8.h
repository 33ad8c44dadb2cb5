// UTF-8 decoding and encoding for text drawing and text input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded code point and where its bytes start in the text.
struct CodePoint {
  char32_t value;
  std::size_t byteOffset;
};

// Decodes UTF-8. Malformed bytes (stray continuation bytes, truncated or overlong sequences,
// surrogates, values above U+10FFFF) each become U+FFFD, so any byte string decodes.
std::vector<CodePoint> DecodeUtf8(std::string_view text);
// Appends the UTF-8 form of a code point (U+FFFD for an invalid one).
void AppendUtf8(std::string& out, char32_t cp);
// Number of bytes of the last whole code point of the text (0 for an empty text), so that
// backspace removes one letter, never half of one.
std::size_t LastCodePointLength(std::string_view text);

}  // namespace engine
