// Reading JSON text from outside: the nesting is measured before parsing, and a parse error is
// found again with a reporting pass, since the parser without exceptions only says "discarded".
#include "engine/core/JsonRead.h"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// "line L, column C" of a byte offset, counted as an editor counts them (both from 1).
std::string Place(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The offset of the first bracket that opens a level deeper than maxDepth, or npos. Brackets in
// strings do not count; the text need not be valid JSON.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// Takes nothing, remembers the first error.
class ErrorFinder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::json::exception& ex) override {
    position_ = position;
    token_ = token;
    message_ = ex.what();
    return false;
  }

  std::size_t position() const { return position_; }
  const std::string& token() const { return token_; }
  // The parser's message without its "[json.exception...] parse error at line..:" prefix.
  std::string reason() const {
    const std::size_t colon = message_.find(": ");
    return colon == std::string::npos ? message_ : message_.substr(colon + 2);
  }

 private:
  std::size_t position_ = 0;
  std::string token_;
  std::string message_;
};

}  // namespace

bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error, int maxDepth) {
  if (const std::size_t at = TooDeepAt(text, maxDepth); at != std::string_view::npos) {
    SetError(error,
             Place(text, at) + ": nested deeper than " + std::to_string(maxDepth) + " levels");
    out = nlohmann::json();
    return false;
  }
  out = nlohmann::json::parse(text, nullptr, false);
  if (!out.is_discarded()) return true;
  ErrorFinder finder;
  nlohmann::json::sax_parse(text, &finder);
  // The parser's position is one past the byte it stopped at.
  const std::size_t at = finder.position() > 0 ? finder.position() - 1 : 0;
  SetError(error, Place(text, at) + ": " + finder.reason());
  out = nlohmann::json();
  return false;
}

}  // namespace engine
