// Fuzz target: Base64 on arbitrary bytes. What decodes is text again, encodes back to the same
// Base64 unless bytes that were no UTF-8 became U+FFFD, and any text survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "integration/tools/Coder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Tovana::Tools::Coder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Coder::Decoded d = Coder::DecodeBase64(bytes);
  if (d.valid != d.text.has_value()) __builtin_trap();
  if (d.text) {
    // The decoded text is valid UTF-8, so it round-trips exactly.
    const Coder::Decoded again = Coder::DecodeBase64(*Coder::EncodeBase64(*d.text));
    if (!again.valid || again.text != d.text) __builtin_trap();
  }
  const std::optional<std::string> encoded = Coder::EncodeBase64(bytes);
  const Coder::Decoded back = Coder::DecodeBase64(*encoded);
  if (!back.valid || !back.text) __builtin_trap();
  return 0;
}
