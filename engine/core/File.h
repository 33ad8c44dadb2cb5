// Reading whole files: one place for the checks every loader needs (missing, a folder,
// unreadable, too large).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Larger files are refused: nothing the program loads comes close.
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

// The whole file, or false with the reason (without the path) in *error.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error);

}  // namespace engine
