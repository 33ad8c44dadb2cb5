// Small text helpers of the portal.
#include "Text.hpp"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

namespace devportal {
namespace {

// Length of the UTF-8 sequence starting at text[i], 0 when it is not well formed (overlong
// forms, surrogates and values above U+10FFFF count as broken).
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as broken, and testing it here keeps the loop
  // below from reading past the view.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C4 8D the lead leaves 0x04, and 0x04 << 6 | 0x0D
    // gives 0x10D, the letter č.
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes. C0 80 decodes to 0, below
  // the 0x80 for two bytes, so it is refused as overlong.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return length;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> decodeFormPart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must lie inside the part: for "%41" i + 2 is 2 and the size 3, while "%4"
      // gives 2 >= 2 and fails the whole part.
      if (i + 2 >= part.size()) return std::nullopt;
      const int high = hexValue(part[i + 1]);
      const int low = hexValue(part[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceLength(text, i);
    // A length of 0 has to end the loop, since adding it to i would test the same position for
    // ever.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes (10xxxxxx) are skipped, so "kůň", five bytes long, counts as 3.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Works in one pass over the input, so the '&' of an entity just added is not escaped again. Both
// kinds of quote are replaced, which lets the result stand inside a quoted attribute.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::map<std::string, std::string> parseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    // After the last pair body must be emptied explicitly: npos + 1 wraps to 0, so substr would
    // return the same text and the loop would not end.
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto name = decodeFormPart(pair.substr(0, eq));
    // The split is at the first '=', so "a=b=c" stores "b=c" under a. A pair without '=' is a name
    // with an empty value.
    auto value =
        decodeFormPart(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (name && value) fields[*name] = *value;
  }
  return fields;
}

std::optional<std::string> nicknameProblem(std::string_view nick) {
  if (!isValidUtf8(nick)) return "Přezdívka obsahuje neplatné znaky.";
  const std::size_t chars = codePointCount(nick);
  if (chars < kNicknameMinChars || chars > kNicknameMaxChars) {
    return "Přezdívka musí mít 3 až 20 znaků.";
  }
  // The length check above has ruled out an empty nickname, so front() here and back() below are
  // valid.
  if (!isAsciiLetterOrDigit(static_cast<unsigned char>(nick.front())) &&
      static_cast<unsigned char>(nick.front()) < 0x80) {
    return "Přezdívka musí začínat písmenem nebo číslicí.";
  }
  for (const char c : nick) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || isAsciiLetterOrDigit(u) || c == ' ' || c == '.' || c == '_' || c == '-') {
      continue;
    }
    return "Přezdívka smí obsahovat jen písmena, číslice, mezeru, tečku, podtržítko a pomlčku.";
  }
  if (nick.back() == ' ') return "Přezdívka nesmí končit mezerou.";
  return std::nullopt;
}

std::optional<std::string> passwordProblem(std::string_view password) {
  if (!isValidUtf8(password)) return "Heslo obsahuje neplatné znaky.";
  const std::size_t chars = codePointCount(password);
  // Lengths are in code points, not bytes. The sentences spell the limits out as digits, so a
  // change to the constants in Text.hpp has to be repeated here.
  if (chars < kPasswordMinChars) return "Heslo musí mít alespoň 6 znaků.";
  if (chars > kPasswordMaxChars) return "Heslo je příliš dlouhé (nejvýše 128 znaků).";
  return std::nullopt;
}

bool isAcceptableStoredNickname(std::string_view nick) {
  if (nick.empty() || !isValidUtf8(nick) || codePointCount(nick) > 64) return false;
  for (const char c : nick) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool isLoopbackAddress(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
  if (std::memcmp(&v6, &loopback, sizeof v6) == 0) return true;
  // ::ffff:127.x.y.z
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // A mapped address holds its IPv4 part in bytes 12 to 15, so byte 12 is the first octet and the
  // whole 127 network matches.
  return std::memcmp(v6.s6_addr, kMappedPrefix, sizeof kMappedPrefix) == 0 && v6.s6_addr[12] == 127;
}

}  // namespace devportal
