// The in-memory preference store and the preference file format.
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace engine {

namespace {
// Keeps preferences as texts by key in memory and converts them to and from the text of a
// preference file, a JSON object whose values are all strings. Encoding and decoding work on a
// whole map and touch neither a store nor a file.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
}  // namespace

std::optional<std::string> MemoryPreferenceStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPreferenceStore::Set(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryPreferenceStore::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

bool MemoryPreferenceStore::Flush(std::string*) {
  // Nothing is written anywhere; the call is only counted.
  ++flushes_;
  return true;
}

std::string EncodePreferences(const PreferenceMap& values) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // The ordered object keeps insertion order, so the entries are written in the order of the map.
  for (const auto& [key, value] : values) j[key] = value;
  // Text that is not UTF-8 cannot be JSON: its broken bytes are written as U+FFFD.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool DecodePreferences(std::string_view text, PreferenceMap& out, std::string* error) {
  // With exceptions turned off, broken input gives a discarded value instead of throwing.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    SetError(error, "it is not JSON");
    return false;
  }
  if (!j.is_object()) {
    SetError(error, "it is not a JSON object of texts");
    return false;
  }
  PreferenceMap values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_string()) {
      SetError(error, Format("the value of \"{0}\" is not a text", it.key()));
      return false;
    }
    values.emplace(it.key(), it.value().get<std::string>());
  }
  // Assigned only after every entry has passed, so on failure the caller's map is unchanged.
  out = std::move(values);
  return true;
}

}  // namespace engine
