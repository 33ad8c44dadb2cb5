// A content folder made for one test: files written into a fresh temporary directory that is
// removed again when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class TempContent final {
 public:
  TempContent() {
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0;; ++i) {
      dir_ = base / ("pairs-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) +
                     "-" + std::to_string(i));
      if (std::filesystem::create_directories(dir_)) break;
    }
  }
  ~TempContent() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  void Write(const std::string& relPath, const std::string& text) const {
    auto p = dir_ / relPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace testsupport
