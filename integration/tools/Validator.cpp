// The two checks, as scans of the text: no regular expression engine, so that a long text costs
// linear time and no stack.
#include "integration/tools/Validator.h"

#include <array>
#include <cstddef>

namespace Tovana::Tools {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsLocalChar(char c) {
  static constexpr std::string_view kOthers = "!#$%&'*+/=?^_`{|}~-";
  return IsLowerAlnum(c) || kOthers.find(c) != std::string_view::npos;
}

// The whole text is a label: a letter or digit, then letters, digits and hyphens ending in a
// letter or digit.
bool IsLabel(std::string_view s) {
  if (s.empty() || !IsLowerAlnum(s.front()) || !IsLowerAlnum(s.back())) return false;
  for (char c : s) {
    if (!IsLowerAlnum(c) && c != '-') return false;
  }
  return true;
}

// An address whose "@" is at `at`. The local part can always be shortened to its last run, so
// it is there when the character before the "@" belongs to a run. The domain "(label.)+label"
// can always be shortened to its first two labels, and the last label to its first character:
// so it is there when the text after the "@" starts with a label, a dot, and a letter or digit.
bool AddressAt(std::string_view text, std::size_t at) {
  if (at == 0 || !IsLocalChar(text[at - 1])) return false;
  // The scan stops at the first character no label has, so every character is looked at a
  // bounded number of times however many "@" the text holds.
  const std::size_t start = at + 1;
  std::size_t dot = start;
  while (dot < text.size() && (IsLowerAlnum(text[dot]) || text[dot] == '-')) ++dot;
  if (dot + 1 >= text.size() || text[dot] != '.') return false;
  return IsLabel(text.substr(start, dot - start)) && IsLowerAlnum(text[dot + 1]);
}

}  // namespace

bool Validator::IsUuid(std::optional<std::string_view> uuid) {
  if (!uuid) return false;
  std::string_view s = *uuid;
  if (!s.empty() && s.front() == '{') s.remove_prefix(1);
  if (!s.empty() && s.back() == '}') s.remove_suffix(1);
  static constexpr std::array<std::size_t, 5> kGroups = {8, 4, 4, 4, 12};
  std::size_t pos = 0;
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    if (g > 0) {
      if (pos >= s.size() || s[pos] != '-') return false;
      ++pos;
    }
    for (std::size_t k = 0; k < kGroups[g]; ++k, ++pos) {
      if (pos >= s.size() || !IsHex(s[pos])) return false;
    }
  }
  return pos == s.size();
}

bool Validator::IsEmail(std::optional<std::string_view> email) {
  if (!email) return false;
  const std::string_view text = *email;
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    if (AddressAt(text, at)) return true;
  }
  return false;
}

}  // namespace Tovana::Tools
