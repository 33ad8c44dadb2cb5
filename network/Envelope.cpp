// Writing request envelopes and reading answer records.
#include "network/Envelope.h"

#include <limits>

#include "engine/core/JsonRead.h"

namespace Tovana::Network {

namespace {

// Turns an answer's text into checked C++ values, and a JSON value into text. ReadAnswerRecord
// parses the text and picks out one record, whose members a FieldReader then looks up by name. A
// failed lookup does not stop the reading: it returns a default and stores a message in a string
// that a reader shares with its nested readers. The values therefore count only once ok() has been
// checked after the last read, as ReadResponse does.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

bool IsText(const nlohmann::json& j) { return j.is_string(); }
bool IsInteger(const nlohmann::json& j) { return j.is_number_integer(); }
bool IsBool(const nlohmann::json& j) { return j.is_boolean(); }
bool IsObject(const nlohmann::json& j) { return j.is_object(); }
bool IsArray(const nlohmann::json& j) { return j.is_array(); }

// An integer member's value when it fits the type; none otherwise.
template <class T>
std::optional<T> IntegerOf(const nlohmann::json& j) {
  // The JSON library keeps non-negative literals as unsigned, and a value above the signed 64-bit
  // maximum would turn negative if fetched as signed. For a 32-bit T, 3000000000 exceeds
  // 2147483647 and gives none.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(v);
  }
  const auto v = j.get<std::int64_t>();
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(v);
}

}  // namespace

// Starts a new reading with an empty problem text of its own; nested readers are made by the
// private constructor, which takes the parent's.
FieldReader::FieldReader(const nlohmann::json* record, std::string path)
    : FieldReader(record, std::move(path), std::make_shared<std::string>()) {}

FieldReader::FieldReader(const nlohmann::json* record, std::string path,
                         std::shared_ptr<std::string> problem)
    : record_(record), path_(std::move(path)), problem_(std::move(problem)) {}

void FieldReader::Fail(const std::string& text) {
  // An empty string means "no problem", so `text` must not be empty; later problems are dropped in
  // favour of the first.
  if (problem_->empty()) *problem_ = text;
}

const nlohmann::json* FieldReader::Member(const char* name, bool (*isType)(const nlohmann::json&),
                                          const char* expected) {
  if (!record_) return nullptr;
  auto it = record_->find(name);
  if (it == record_->end() || it->is_null()) return nullptr;
  if (!isType(*it)) {
    Fail(path_ + "." + name + " is not " + expected);
    return nullptr;
  }
  // Points into the parsed tree, so the record must outlive this reader and its nested ones.
  return &*it;
}

std::optional<std::string> FieldReader::Text(const char* name) {
  const nlohmann::json* j = Member(name, IsText, "a text");
  if (!j) return std::nullopt;
  return j->get<std::string>();
}

std::int32_t FieldReader::Int32(const char* name) {
  const nlohmann::json* j = Member(name, IsInteger, "a whole number");
  if (!j) return 0;
  const auto v = IntegerOf<std::int32_t>(*j);
  // The message carries the full path, such as "bodies[0].data[0].count is beyond the range of a
  // 32-bit number"; the caller still gets 0.
  if (!v) Fail(path_ + "." + name + " is beyond the range of a 32-bit number");
  return v.value_or(0);
}

std::int64_t FieldReader::Int64(const char* name) {
  const nlohmann::json* j = Member(name, IsInteger, "a whole number");
  if (!j) return 0;
  const auto v = IntegerOf<std::int64_t>(*j);
  if (!v) Fail(path_ + "." + name + " is beyond the range of a 64-bit number");
  return v.value_or(0);
}

bool FieldReader::Bool(const char* name) {
  const nlohmann::json* j = Member(name, IsBool, "true or false");
  return j && j->get<bool>();
}

FieldReader FieldReader::Record(const char* name) {
  const nlohmann::json* j = Member(name, IsObject, "a record");
  // With `j` null, after an absent or a mistyped member, the nested reader is still usable: its
  // members read as absent, so callers need no null check.
  return FieldReader(j, path_ + "." + name, problem_);
}

std::vector<FieldReader> FieldReader::Records(const char* name) {
  std::vector<FieldReader> out;
  const nlohmann::json* j = Member(name, IsArray, "an array");
  if (!j) return out;
  out.reserve(j->size());
  for (std::size_t i = 0; i < j->size(); ++i) {
    const std::string path = path_ + "." + name + "[" + std::to_string(i) + "]";
    const nlohmann::json& item = (*j)[i];
    // A null item is a problem here, unlike a null member, and one bad item discards the items
    // already collected.
    if (!item.is_object()) {
      Fail(path + " is not a record");
      return {};
    }
    out.push_back(FieldReader(&item, path, problem_));
  }
  return out;
}

std::string CompactText(const OrderedJson& value) {
  // -1 turns off line breaks and indentation, and false leaves non-ASCII characters unescaped. The
  // library's default error handler would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool ReadAnswerRecord(std::string_view text, nlohmann::json& record, std::int32_t& version,
                      std::string* error) {
  nlohmann::json answer;
  std::string why;
  if (!engine::ParseJson(text, answer, &why)) {
    SetError(error, "it is no JSON: " + why);
    return false;
  }
  if (!answer.is_object()) {
    SetError(error, "it is not a JSON object");
    return false;
  }
  // Set before the bodies are checked, so `version` can change even when the call fails; `record`
  // is written only on success.
  version = 0;
  if (auto v = answer.find("version"); v != answer.end() && v->is_number_integer()) {
    version = IntegerOf<std::int32_t>(*v).value_or(0);
  }
  auto bodies = answer.find("bodies");
  if (bodies == answer.end() || !bodies->is_array() || bodies->empty()) {
    SetError(error, "it has no element in bodies");
    return false;
  }
  const nlohmann::json& body = (*bodies)[0];
  // Falls back to the body's own end iterator, so that the comparison below stays within one
  // container.
  auto data = body.is_object() ? body.find("data") : body.end();
  if (!body.is_object() || data == body.end() || !data->is_array() || data->empty()) {
    SetError(error, "its first body has no element in data");
    return false;
  }
  if (!(*data)[0].is_object()) {
    SetError(error, "bodies[0].data[0] is not a record");
    return false;
  }
  record = std::move((*data)[0]);
  return true;
}

}  // namespace Tovana::Network
