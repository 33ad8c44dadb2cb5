// Base64 by the table of RFC 4648.
#include "integration/tools/Coder.h"

#include <array>
#include <cstdint>

#include "engine/draw/Utf8.h"

namespace Tovana::Tools {

namespace {

// Encoding packs three bytes into a 24-bit number and cuts it into four 6-bit indexes into this
// alphabet; decoding reverses that through a table built from the same alphabet at compile time.
// Decoding stops at the first broken rule and returns a reason instead of partial text, and turns
// the finished bytes into valid UTF-8 last.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  // -1 marks bytes outside the alphabet, since 0 is the valid value of "A".
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

Coder::Decoded Invalid(std::string error) {
  Coder::Decoded d;
  d.valid = false;
  d.error = std::move(error);
  return d;
}

// The bytes as text: every malformed sequence becomes U+FFFD.
std::string AsUtf8Text(const std::string& bytes) {
  // Pure ASCII is already valid UTF-8, so it is returned without the decode and re-encode pass.
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return bytes;
  std::string out;
  out.reserve(bytes.size());
  for (const engine::CodePoint& cp : engine::DecodeUtf8(bytes)) engine::AppendUtf8(out, cp.value);
  return out;
}

}  // namespace

std::optional<std::string> Coder::EncodeBase64(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::string_view in = *value;
  std::string out;
  // Rounds up to whole groups of four: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(in[k]));
  };
  for (; i + 3 <= in.size(); i += 3) {
    // "Man" gives 0x4D616E, whose 6-bit parts 19, 22, 5 and 46 become "TWFu".
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = in.size() - i;
  if (rest > 0) {
    // One or two bytes are left. "M" alone gives 0x4D0000, so indexes 19 and 16, then two pads:
    // "TQ==".
    const std::uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

Coder::Decoded Coder::DecodeBase64(std::optional<std::string_view> value) {
  // A default Decoded is valid with no text, which keeps absent input apart from empty input,
  // whose text is an empty string.
  if (!value) return {};
  const std::string_view in = *value;
  if (in.size() % 4 != 0) return Invalid("its length is not a multiple of 4");
  std::size_t padding = 0;
  if (!in.empty() && in.back() == '=') padding = in.size() >= 2 && in[in.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(in.size() / 4 * 3);
  for (std::size_t i = 0; i < in.size(); i += 4) {
    const bool last = i + 4 == in.size();
    // Only the last group may be padded; an "=" anywhere else is looked up in the table and
    // rejected.
    const std::size_t used = last ? 4 - padding : 4;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = in[i + k];
      std::int8_t v = 0;
      if (k < used) {
        v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0) return Invalid("it holds a character outside the Base64 alphabet");
      }
      // Padded places shift in zeros, so the bytes sit at the same bit positions for every group
      // length.
      n = n << 6 | static_cast<std::uint32_t>(v);
    }
    bytes += static_cast<char>(n >> 16 & 0xff);
    if (used >= 3) bytes += static_cast<char>(n >> 8 & 0xff);
    if (used == 4) bytes += static_cast<char>(n & 0xff);
    // Bits beyond the last whole byte must be zero in the canonical form.
    if ((used == 2 && (n & 0xffff) != 0) || (used == 3 && (n & 0xff) != 0)) {
      // "TR==" ends here: 19 and 17 give 0x4D1000, whose low 16 bits are not zero, while "TQ=="
      // passes.
      return Invalid("the bits after its last byte are not zero");
    }
  }
  Decoded d;
  d.text = AsUtf8Text(bytes);
  return d;
}

}  // namespace Tovana::Tools
