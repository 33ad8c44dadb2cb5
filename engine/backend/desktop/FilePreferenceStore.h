// The desktop's preference store: one JSON file of text values under the user's configuration
// folder, written whole through the atomic writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace engine::desktop {

// $XDG_CONFIG_HOME/<appFolder>/<file>, or ~/.config/<appFolder>/<file> when XDG_CONFIG_HOME is
// not set or not absolute; "" when neither folder can be named.
std::string UserConfigPath(std::string_view appFolder, std::string_view file);

class FilePreferenceStore final : public PreferenceStore {
 public:
  // Reads the file now; a missing one reads as empty. A file that cannot be read (not a regular
  // file, too large, damaged, no permission) is logged as a warning, moved aside to
  // "<path>.unreadable" ("<path>.unreadable-2", ...) so that nothing in it is lost, and read as
  // empty. When it cannot even be moved aside, the store keeps its values in memory and refuses
  // to write over that file.
  explicit FilePreferenceStore(std::string path);
  // Writes changes that were not flushed (a warning when that fails).
  ~FilePreferenceStore() override;

  std::optional<std::string> Get(std::string_view key) const override;
  void Set(std::string_view key, std::string value) override;
  void Erase(std::string_view key) override;
  // Writes the file when something changed since the last write.
  bool Flush(std::string* error) override;

  const std::string& path() const { return path_; }

 private:
  void Load();
  std::string path_;
  PreferenceMap values_;
  bool dirty_ = false;
  std::string blocked_;  // why the file must not be written over, when it must not
};

}  // namespace engine::desktop
