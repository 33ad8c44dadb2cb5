// Reading JSON text that comes from outside (content files, settings): a limit on nesting, and a
// failure that says what did not parse and where.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

// Deeper nesting is refused. Nothing the program reads comes near it, and whoever walks, copies
// or prints a parsed value does so by recursion.
inline constexpr int kMaxJsonDepth = 256;

// Parses the whole text into *out. False with the reason and its place in *error ("line 3,
// column 7: ...") when the text is no JSON or nests deeper than maxDepth.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string* error,
               int maxDepth = kMaxJsonDepth);

}  // namespace engine
