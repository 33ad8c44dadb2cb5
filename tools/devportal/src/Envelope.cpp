// The JSON frame of every REST operation.
#include "Envelope.hpp"

#include <limits>

namespace devportal {

// Checks and unpacks a request's JSON, reads typed members from its data record, and wraps an
// answer. readRequest() runs nestingWithin() on the raw text before the parser sees it, then
// checks the frame from the outside in and stops at the first problem with its reason. Fields
// works on the record that comes out; it keeps a reference, so the record must outlive it.
// answerEnvelope() and jsonText() build and print the way back.
bool nestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        // The character after a backslash is skipped, so an escaped quote does not end the string
        // and a bracket after it is not counted.
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With the limit at 32, the 33rd open bracket is refused. The envelope takes five levels
      // itself (root, bodies, body, data, record), which leaves 27 inside the record.
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<Request> readRequest(std::string_view body, std::string& error) {
  if (!nestingWithin(body, kMaxJsonDepth)) {
    error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  // With exceptions off, bad input gives a discarded value instead of throwing, so that is tested
  // before the members are looked up.
  const auto root =
      nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    error = "the body is not JSON (UTF-8)";
    return std::nullopt;
  }
  if (!root.is_object()) {
    error = "the envelope must be a JSON object";
    return std::nullopt;
  }
  const auto version = root.find("version");
  // A version of 3.0 is refused as well: it is parsed as a floating-point number, not an integer.
  if (version == root.end() || !version->is_number_integer() || *version != 3) {
    error = "version must be the number 3";
    return std::nullopt;
  }
  const auto headers = root.find("headers");
  if (headers == root.end() || !headers->is_array()) {
    error = "headers must be an array";
    return std::nullopt;
  }
  const auto bodies = root.find("bodies");
  if (bodies == root.end() || !bodies->is_array() || bodies->size() != 1 ||
      !(*bodies)[0].is_object()) {
    error = "bodies must be an array of exactly one object";
    return std::nullopt;
  }
  const auto& first = (*bodies)[0];
  const auto target = first.find("targetURI");
  if (target == first.end() || !target->is_string() ||
      target->get_ref<const std::string&>().empty()) {
    error = "bodies[0].targetURI must be the operation's name";
    return std::nullopt;
  }
  const auto response = first.find("responseURI");
  if (response == first.end() || !response->is_string()) {
    error = "bodies[0].responseURI must be a string";
    return std::nullopt;
  }
  const auto data = first.find("data");
  if (data == first.end() || !data->is_array() || data->size() != 1 || !(*data)[0].is_object()) {
    error = "bodies[0].data must be an array of exactly one object";
    return std::nullopt;
  }
  return Request{target->get<std::string>(), (*data)[0]};
}

nlohmann::ordered_json answerEnvelope(nlohmann::ordered_json record) {
  nlohmann::ordered_json body;
  body["data"] = nlohmann::ordered_json::array({std::move(record)});
  nlohmann::ordered_json envelope;
  envelope["version"] = 3;
  envelope["headers"] = nlohmann::ordered_json::array();
  envelope["bodies"] = nlohmann::ordered_json::array({std::move(body)});
  return envelope;
}

std::string jsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Only the first problem is stored, so a caller can read several members and test ok() once; what
// a failed read returns is a placeholder.
void Fields::fail(const char* name, const char* what) {
  if (problemText.empty()) {
    problemText = std::string("bodies[0].data[0].") + name + " must be " + what;
  }
}

std::string Fields::text(const char* name) {
  const auto member = data.find(name);
  if (member == data.end() || member->is_null()) return {};
  if (!member->is_string()) {
    fail(name, "a string");
    return {};
  }
  return member->get<std::string>();
}

// The range is checked in 64 bits before narrowing: 2147483647 passes, while 2147483648 is refused
// rather than wrapping to a negative value. An absent member is a problem too, and so is 5.0.
std::int32_t Fields::int32(const char* name) {
  const auto member = data.find(name);
  if (member != data.end() && member->is_number_integer()) {
    // Unsigned JSON numbers above the signed range are refused with the rest.
    if (member->is_number_unsigned()) {
      const auto value = member->get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return static_cast<std::int32_t>(value);
      }
    } else {
      const auto value = member->get<std::int64_t>();
      if (value >= std::numeric_limits<std::int32_t>::min() &&
          value <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(value);
      }
    }
  }
  fail(name, "a 32-bit integer");
  return 0;
}

bool Fields::boolean(const char* name) {
  const auto member = data.find(name);
  if (member != data.end() && member->is_boolean()) return member->get<bool>();
  fail(name, "true or false");
  return false;
}

// The pointer leads into the data record and is valid only while that record lives unchanged.
const nlohmann::json* Fields::array(const char* name) {
  const auto member = data.find(name);
  if (member != data.end() && member->is_array()) return &*member;
  fail(name, "an array");
  return nullptr;
}

}  // namespace devportal
