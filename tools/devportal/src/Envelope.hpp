// The JSON frame of every REST operation: reading a request envelope (version 3, empty headers,
// one body with targetURI, responseURI and one data record) with the reasons it is refused, typed
// reading of the data record's members, and the response envelope around an answer record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace devportal {

// Deeper nesting than this is refused before the text is parsed.
inline constexpr int kMaxJsonDepth = 32;

struct Request {
  std::string operation;  // bodies[0].targetURI
  nlohmann::json data;    // bodies[0].data[0], an object
};

// The request, or nothing with `error` saying what is wrong, for the 400 answer.
std::optional<Request> readRequest(std::string_view body, std::string& error);

// Whether arrays and objects in the text nest no deeper than maxDepth (strings are skipped).
bool nestingWithin(std::string_view text, int maxDepth);

// {"version":3,"headers":[],"bodies":[{"data":[record]}]}
nlohmann::ordered_json answerEnvelope(nlohmann::ordered_json record);
// Compact JSON; text that is not UTF-8 (none gets here) is replaced rather than thrown on.
std::string jsonText(const nlohmann::ordered_json& value);

// Reads members of a request's data record. Text members may be absent or null, meaning no
// value (read as the empty text); numbers and booleans must be there with their type. The first
// problem is kept for the 400 answer.
class Fields final {
 public:
  explicit Fields(const nlohmann::json& data) : data(data) {}

  std::string text(const char* name);
  std::int32_t int32(const char* name);
  bool boolean(const char* name);
  // An array member; nothing (and a problem) when absent or of another type.
  const nlohmann::json* array(const char* name);

  bool ok() const { return problemText.empty(); }
  const std::string& problem() const { return problemText; }

 private:
  void fail(const char* name, const char* what);

  const nlohmann::json& data;
  std::string problemText;
};

}  // namespace devportal
