// Fuzz target: the preference file reader (the desktop's preferences.json) on arbitrary bytes:
// whatever it accepts is written back and reads back as the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::PreferenceMap values;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!engine::DecodePreferences(text, values, nullptr)) return 0;
  engine::PreferenceMap again;
  if (!engine::DecodePreferences(engine::EncodePreferences(values), again, nullptr) ||
      again != values) {
    __builtin_trap();
  }
  return 0;
}
