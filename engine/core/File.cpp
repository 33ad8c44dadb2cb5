// Reading whole files through the descriptor that was checked, so that what is read is what was
// looked at (no second lookup of the path between the check and the read).
#include "engine/core/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

std::string SizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

// Closes the descriptor on every way out.
class Descriptor final {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

template <class Buffer>
bool ReadWhole(const std::string& path, Buffer& out, std::string* error, std::size_t maxBytes,
               bool* missing) {
  if (missing) *missing = false;
  // Without blocking: opening a pipe for reading would otherwise wait for a writer forever.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    const int openErrno = errno;
    if (missing) *missing = openErrno == ENOENT || openErrno == ENOTDIR;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return Fail(error, KindOf(st.st_mode));
    return Fail(error, std::string("cannot open it (") + std::strerror(openErrno) + ")");
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0)
    return Fail(error, std::string("cannot read it (") + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode)) return Fail(error, KindOf(st.st_mode));
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
    return Fail(error, "the file is larger than " + SizeText(maxBytes));
  // The size is a hint: the file may grow or shrink while it is read, and the limit holds anyway.
  out.clear();
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (out.size() > maxBytes)
        return Fail(error, "the file is larger than " + SizeText(maxBytes));
      out.resize(have + 4096);
    }
    const ssize_t n = ::read(file.get(), out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, std::string("cannot read it (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) return Fail(error, "the file is larger than " + SizeText(maxBytes));
  out.resize(have);
  return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error,
                   std::size_t maxBytes, bool* missing) {
  return ReadWhole(path, out, error, maxBytes, missing);
}

bool ReadFileText(const std::string& path, std::string& out, std::string* error,
                  std::size_t maxBytes, bool* missing) {
  return ReadWhole(path, out, error, maxBytes, missing);
}

}  // namespace engine
