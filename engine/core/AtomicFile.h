// The one way the program writes a file: whole or not at all, so that a full disk, a crash or a
// kill in the middle of a write leaves the previous content in place.
#pragma once

#include <string>
#include <string_view>

namespace engine {

struct AtomicWriteOptions {
  // Permission bits of the new file (the process's umask applies). Private by default: what the
  // program writes are the user's own settings.
  unsigned permissions = 0600;
  // Creates the missing folders of the path first.
  bool createFolders = true;
};

// Replaces the file at `path` with `bytes`: writes a temporary file beside it, flushes and checks
// every write, syncs it to the disk, renames it over `path` and syncs the folder. When any step
// fails, the old file stays as it was, the temporary file is removed, and false is returned with
// the reason in *error (the path and the system's reason, e.g. "No space left on device").
// Temporary files left by an earlier process that died while writing the same file are removed
// first. A failure to sync the folder after the rename is only logged as a warning: the new
// content is in place then and the old one is gone.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error,
                         const AtomicWriteOptions& options = {});

// The prefix of the temporary files that a write of `path` uses (for tests and clean-up):
// "<path>.tmp-".
std::string AtomicTempPrefix(const std::string& path);

}  // namespace engine
