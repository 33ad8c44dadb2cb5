// libsodium for the portal: random tokens and tickets, token digests for storage, standard
// Base64, and Argon2id password hashes with a bound on how many are worked out at once.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devportal {

// sodium_init; false when the library cannot start (no entropy source).
bool initCrypto();

// 32 random bytes as URL-safe Base64 without padding (43 characters).
std::string randomToken();
// A random 32-bit signed number other than 0 (0 is what a client holds before it has a ticket).
std::int32_t randomSessionTicket();
// What the database keeps instead of a token: its BLAKE2b digest in hex, so a copy of the
// database does not hand out live sessions.
std::string tokenDigest(std::string_view token);

// Standard Base64 (RFC 4648 alphabet with '+' and '/', padded, no line breaks).
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Argon2id (crypto_pwhash_str, interactive limits) in helper processes. Each hash maps,
// touches and unmaps 64 MiB; done inside the server, that contends with every other thread's
// memory management (measured: with 200 clients signing in, saves waited seconds), so the work
// goes to a few processes of its own, forked before any thread exists, one job at a time each.
// Memory stays bounded by their number; further jobs wait for a free helper.
class PasswordHasher final {
 public:
  // Forks the helpers: construct before any thread is started and before files are opened.
  explicit PasswordHasher(unsigned helpers);
  ~PasswordHasher();
  PasswordHasher(const PasswordHasher&) = delete;
  PasswordHasher& operator=(const PasswordHasher&) = delete;

  // The encoded hash, or nothing when it could not be made (memory ran out, no helper).
  std::optional<std::string> hash(std::string_view password);
  bool verify(std::string_view encodedHash, std::string_view password);
  // The same work as a failed verify, for a nickname nobody has: the answer's timing does not
  // tell which nicknames exist.
  void verifyWithoutAccount(std::string_view password);

 private:
  struct Helper {
    pid_t pid = -1;
    int socket = -1;
  };
  // One job on a free helper: the helper's answer, or nothing when the helper failed.
  std::optional<std::string> ask(char job, std::string_view first, std::string_view second);

  std::vector<Helper> helpers;
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<int> idle;  // sockets of helpers without a job
  std::size_t alive = 0;
  std::once_flag dummyOnce;
  std::string dummyHash;
};

}  // namespace devportal
