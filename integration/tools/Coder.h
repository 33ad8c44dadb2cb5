// Text to and from standard Base64 (RFC 4648: "+" and "/", "=" padding, no line breaks).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tovana::Tools {

class Coder final {
 public:
  struct Decoded {
    bool valid = true;                // false: the input was not valid Base64
    std::optional<std::string> text;  // absent for absent or invalid input
    std::string error;                // why it was not valid
  };

  // The UTF-8 bytes of the text in Base64; absent in gives absent out.
  static std::optional<std::string> EncodeBase64(std::optional<std::string_view> value);
  // The text whose UTF-8 bytes the Base64 holds; absent in gives absent out. Only the canonical
  // form is valid: characters of the alphabet, a length that is a multiple of 4, "=" only as the
  // last one or two characters, and unused bits of the last group zero. Bytes that are not UTF-8
  // become U+FFFD, so the text is always valid UTF-8.
  static Decoded DecodeBase64(std::optional<std::string_view> value);
};

}  // namespace Tovana::Tools
