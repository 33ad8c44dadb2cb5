// The preference file: careful reading (regular files only, a size limit), damaged files kept
// aside, whole-file writes.
#include "engine/backend/desktop/FilePreferenceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/AtomicFile.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// Keeps text preferences in a map that is read once at construction and written back as a whole.
// Get, Set and Erase touch only the map; a real change marks it dirty, and Flush writes only when
// it is dirty, with the destructor making one last try. Load decides at the start whether later
// writes are allowed: when an unreadable file cannot be moved away it fills blocked_, and Flush
// then refuses with that text for as long as the store lives.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// lstat looks at the name itself, so even a dangling link counts as taken and is not replaced by
// the rename in Load.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string UserConfigPath(std::string_view appFolder, std::string_view file) {
  const std::string tail = "/" + std::string(appFolder) + "/" + std::string(file);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ask to ignore a relative path.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + tail;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config" + tail;
  return "";
}

FilePreferenceStore::FilePreferenceStore(std::string path) : path_(std::move(path)) { Load(); }

FilePreferenceStore::~FilePreferenceStore() {
  std::string error;
  if (dirty_ && !Flush(&error)) {
    Log::Warning(Format("The preferences are not saved: {0}", error));
  }
}

void FilePreferenceStore::Load() {
  std::string text, why;
  bool missing = false;
  if (ReadFileText(path_, text, &why, kMaxSettingsFileBytes, &missing)) {
    if (DecodePreferences(text, values_, &why)) return;
  } else if (missing) {
    return;
  }
  // Moved, not copied: a FIFO or a device is moved by its name alone, and nothing is read twice.
  std::string aside = path_ + ".unreadable";
  // Tries the plain .unreadable name, then -2 up to -100, a hundred names in all. If the last is
  // taken too, the check below skips the rename, which would silently replace an older copy.
  for (int n = 2; Exists(aside) && n <= 100; ++n) aside = Format("{0}.unreadable-{1}", path_, n);
  std::string notMoved = "a hundred unreadable copies are kept already";
  if (!Exists(aside)) {
    if (rename(path_.c_str(), aside.c_str()) == 0) {
      Log::Warning(Format(
          "The preferences in {0} cannot be read ({1}); the file is kept as {2}, and the program "
          "starts without them.",
          path_, why, aside));
      return;
    }
    notMoved = std::strerror(errno);
  }
  blocked_ = Format("{0} cannot be read ({1}) nor moved aside ({2}), so it is not written over",
                    path_, why, notMoved);
  Log::Warning(Format("The preferences are kept for this run only: {0}.", blocked_));
}

std::optional<std::string> FilePreferenceStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void FilePreferenceStore::Set(std::string_view key, std::string value) {
  auto it = values_.find(key);
  // Storing an equal value leaves the store as it was, so setting it again costs no disk write.
  if (it != values_.end() && it->second == value) return;
  values_.insert_or_assign(std::string(key), std::move(value));
  dirty_ = true;
}

void FilePreferenceStore::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

bool FilePreferenceStore::Flush(std::string* error) {
  if (!dirty_) return true;
  if (!blocked_.empty()) return Fail(error, blocked_);
  if (path_.empty()) return Fail(error, "there is no configuration folder to keep them in");
  if (!WriteFileAtomically(path_, EncodePreferences(values_), error)) return false;
  // Cleared only after a successful write: after a failure the changes stay dirty, and the next
  // Flush or the destructor tries again.
  dirty_ = false;
  return true;
}

}  // namespace engine::desktop
