// Recognises UUIDs and e-mail addresses.
#pragma once

#include <optional>
#include <string_view>

namespace Tovana::Tools {

class Validator final {
 public:
  // The whole text is a UUID: hexadecimal groups of 8, 4, 4, 4 and 12 digits in either letter
  // case joined by hyphens, with an optional "{" before and an optional "}" after (each on its
  // own). Absent gives false.
  static bool IsUuid(std::optional<std::string_view> uuid);
  // An e-mail address in lower case occurs anywhere in the text: a local part of runs of
  // a-z 0-9 !#$%&'*+/=?^_`{|}~- separated by single dots, "@", then one or more domain labels
  // each followed by a dot, and a final label (a label: a letter or digit, optionally followed
  // by letters, digits and hyphens and ending in a letter or digit). Absent gives false.
  static bool IsEmail(std::optional<std::string_view> email);
};

}  // namespace Tovana::Tools
