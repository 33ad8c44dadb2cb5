// Slows down repeated failed sign-ins for one nickname.
#include "LoginThrottle.hpp"

#include <algorithm>

namespace devportal {

std::string LoginThrottle::keyOf(std::string_view nick) {
  std::string key(nick);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::int64_t LoginThrottle::delayAfter(int failures) const {
  if (failures < kFreeFailures) return 0;
  const int doublings = std::min(failures - kFreeFailures, 20);
  return std::min(baseDelayMs << doublings, kMaxDelayMs);
}

bool LoginThrottle::awaitTurn(std::string_view nick) {
  std::unique_lock lock(mutex);
  const auto it = records.find(keyOf(nick));
  if (it == records.end()) return !stopping;
  Record& record = it->second;
  const std::int64_t delay = delayAfter(record.failures);
  if (delay == 0) return !stopping;
  if (record.waiting) return false;
  const auto until = record.lastFailure + std::chrono::milliseconds(delay);
  record.waiting = true;
  wake.wait_until(lock, until, [&] { return stopping; });
  // The record stays in the map while an attempt waits on it (forgetOld skips waiting ones).
  record.waiting = false;
  return !stopping;
}

void LoginThrottle::recordFailure(std::string_view nick) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex);
  const std::string key = keyOf(nick);
  auto it = records.find(key);
  if (it == records.end()) {
    if (records.size() >= kMaxTracked) forgetOld(now);
    // Still full: the attempt is not tracked, but each one still costs a password check.
    if (records.size() >= kMaxTracked) return;
    it = records.emplace(key, Record{}).first;
  }
  it->second.failures += 1;
  it->second.lastFailure = now;
}

void LoginThrottle::recordSuccess(std::string_view nick) {
  std::lock_guard lock(mutex);
  const auto it = records.find(keyOf(nick));
  if (it != records.end() && !it->second.waiting) records.erase(it);
}

void LoginThrottle::stop() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
}

void LoginThrottle::forgetOld(std::chrono::steady_clock::time_point now) {
  // A record whose wait is long over tells nothing a fresh one would not.
  const auto old = now - std::chrono::milliseconds(kMaxDelayMs * 4);
  std::erase_if(records, [&](const auto& entry) {
    return !entry.second.waiting && entry.second.lastFailure < old;
  });
}

}  // namespace devportal
