// Reading whole files.
#include "engine/core/File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("it is a folder, not a file");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(std::string("cannot open it (") + std::strerror(errno) + ")");
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok && static_cast<unsigned long>(length) > kMaxFileBytes) {
    std::fclose(file);
    return fail("the file is larger than 512 MiB");
  }
  if (ok) {
    out.resize(static_cast<std::size_t>(length));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size() && std::ferror(file) == 0;
  }
  int readErrno = errno;
  std::fclose(file);
  if (!ok) return fail(std::string("cannot read it (") + std::strerror(readErrno) + ")");
  return true;
}

}  // namespace engine
