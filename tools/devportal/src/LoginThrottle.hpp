// Slows down repeated failed sign-ins for one nickname: after kFreeFailures failures in a row,
// each further attempt waits until base delay × 2^(failures − kFreeFailures) (at most
// kMaxDelayMs) has passed since the last failure. While one attempt for a nickname waits, others
// for it are refused at once, so a guesser cannot occupy the workers. A success clears the
// record. Nicknames are compared without regard to ASCII letter case, as accounts are.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace devportal {

class LoginThrottle final {
 public:
  static constexpr int kFreeFailures = 3;
  static constexpr std::int64_t kMaxDelayMs = 8000;
  static constexpr std::size_t kMaxTracked = 10000;

  explicit LoginThrottle(std::int64_t baseDelayMs) : baseDelayMs(baseDelayMs) {}

  // Waits this attempt's turn. False: refuse the attempt without checking the password (another
  // attempt for the nickname is waiting, or the server is stopping).
  bool awaitTurn(std::string_view nick);
  void recordFailure(std::string_view nick);
  void recordSuccess(std::string_view nick);
  // Wakes waiting attempts; they are refused.
  void stop();

  // The wait after this many failures in a row.
  std::int64_t delayAfter(int failures) const;

 private:
  struct Record {
    int failures = 0;
    std::chrono::steady_clock::time_point lastFailure;
    bool waiting = false;
  };
  static std::string keyOf(std::string_view nick);
  void forgetOld(std::chrono::steady_clock::time_point now);

  const std::int64_t baseDelayMs;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::unordered_map<std::string, Record> records;
};

}  // namespace devportal
