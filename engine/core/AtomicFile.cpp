// Whole-or-nothing file writes: temporary file, checked writes, fsync, rename, fsync of the folder.
#include "engine/core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::string Reason(int code) { return std::strerror(code); }

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// The folder and the file name of `path` ("." for a bare name).
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A temporary file of an earlier write of the same file whose writer is gone: this process (a
// leftover its own clean-up could not remove) or a process that no longer runs. A writer that
// still runs keeps its file, so two programs writing at once never spoil each other's write.
bool IsStale(std::string_view suffix) {
  int pid = 0;
  const char* end = suffix.data() + suffix.size();
  auto [next, ec] = std::from_chars(suffix.data(), end, pid);
  if (ec != std::errc() || next == end || *next != '-' || pid <= 0) return false;
  if (pid == getpid()) return true;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = name + ".tmp-";
  while (dirent* entry = readdir(dir)) {
    std::string_view file(entry->d_name);
    if (file.size() <= prefix.size() || file.substr(0, prefix.size()) != prefix) continue;
    if (!IsStale(file.substr(prefix.size()))) continue;
    const std::string stale = folder + "/" + std::string(file);
    if (unlink(stale.c_str()) != 0 && errno != ENOENT) {
      Log::Warning(Format("Cannot remove the stale temporary file {0}: {1}", stale, Reason(errno)));
    }
  }
  closedir(dir);
}

bool WriteAll(int fd, std::string_view bytes, int& code) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      return false;
    }
    if (n == 0) {
      code = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int FsyncRetrying(int fd) {
  int r;
  do {
    r = fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

}  // namespace

std::string AtomicTempPrefix(const std::string& path) { return path + ".tmp-"; }

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error,
                         const AtomicWriteOptions& options) {
  if (path.empty()) return Fail(error, "no file name to write to");
  const auto [folder, name] = Split(path);
  if (name.empty()) return Fail(error, Format("cannot write {0}: it names a folder", path));
  if (options.createFolders && folder != "." && folder != "/") {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(error, Format("cannot create the folder {0}: {1}", folder, ec.message()));
  }
  RemoveStaleTemporaries(folder, name);

  static unsigned counter = 0;
  const std::string temp =
      AtomicTempPrefix(path) + std::to_string(getpid()) + "-" + std::to_string(++counter);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      static_cast<mode_t>(options.permissions));
  if (fd < 0) return Fail(error, Format("cannot create {0}: {1}", temp, Reason(errno)));

  int code = 0;
  std::string step;
  if (!WriteAll(fd, bytes, code)) {
    step = "write";
  } else if ((code = FsyncRetrying(fd)) != 0) {
    step = "sync";
  }
  // close can report a failed write that the file system delayed (NFS, quotas).
  if (close(fd) != 0 && code == 0) {
    code = errno;
    step = "close";
  }
  if (code == 0 && rename(temp.c_str(), path.c_str()) != 0) {
    code = errno;
    step = "rename";
  }
  if (code != 0) {
    const int saved = code;
    unlink(temp.c_str());
    if (step == "rename") {
      return Fail(error, Format("cannot replace {0}: {1}", path, Reason(saved)));
    }
    return Fail(error, Format("cannot {0} {1}: {2}", step, temp, Reason(saved)));
  }

  // The rename itself reaches the disk only with its folder.
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    code = FsyncRetrying(dirFd);
    close(dirFd);
    // Some file systems cannot sync a folder at all; nothing is at risk there beyond a crash.
    if (code != 0 && code != EINVAL && code != ENOTSUP && code != EROFS) {
      Log::Warning(
          Format("{0} was written, but its folder could not be synced: {1}", path, Reason(code)));
    }
  }
  return true;
}

}  // namespace engine
