// The portal's log: lines with a wall-clock time, written whole under one lock.
#include "Log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace devportal::log {
namespace {

// Writes time-stamped lines to standard error, dropping info lines while the quiet flag is set;
// warnings and errors pass regardless. The flag is atomic, so it may be changed while other
// threads log.
std::atomic<bool> quietFlag{false};
std::mutex writeMutex;

void write(std::string_view level, std::string_view line) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // localtime_r fills the caller's own struct, so this can run before the lock; localtime would
  // share one static buffer between threads.
  localtime_r(&seconds, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(millis));
  std::lock_guard lock(writeMutex);
  // Lengths are passed because a string_view need not end in a NUL.
  std::fprintf(stderr, "%s %.*s%.*s\n", stamp, static_cast<int>(level.size()), level.data(),
               static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace

void setQuiet(bool quiet) { quietFlag = quiet; }
bool quiet() { return quietFlag; }

void info(std::string_view line) {
  if (!quietFlag) write("", line);
}
void warning(std::string_view line) { write("warning: ", line); }
void error(std::string_view line) { write("error: ", line); }

std::string token(std::string_view token) {
  if (token.empty()) return "(none)";
  // At most the first four bytes are shown, with the full length: a 32-byte token starting with
  // abcd becomes abcd…(32).
  std::string shown(token.substr(0, 4));
  shown += "…(" + std::to_string(token.size()) + ")";
  return shown;
}

}  // namespace devportal::log
