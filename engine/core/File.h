// Reading whole files: one place for the checks every loader needs (missing, a folder, a pipe or
// a device instead of a file, unreadable, larger than that kind of file ever is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The most a file of each kind may hold. A file beyond its limit is refused before it is read:
// nothing the program loads comes close, and a damaged or hostile one must not take the memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;        // anything else
inline constexpr std::size_t kMaxContentTextBytes = std::size_t{16} << 20;  // JSON content
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;  // settings, stores
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{80} << 20;  // PNG
inline constexpr std::size_t kMaxFontFileBytes = std::size_t{32} << 20;     // TrueType

// The whole file, or false with the reason (without the path) in *error. Only regular files are
// read (a link to one is fine): a folder, pipe, device or socket is refused without waiting on
// it, and so is a file of more than maxBytes. *missing (when given) tells whether the failure is
// that nothing is there (a folder on the way being a file counts), which a store of settings
// takes as "nothing saved yet".
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error,
                   std::size_t maxBytes = kMaxFileBytes, bool* missing = nullptr);
// The same into a text.
bool ReadFileText(const std::string& path, std::string& out, std::string* error,
                  std::size_t maxBytes = kMaxFileBytes, bool* missing = nullptr);

}  // namespace engine
