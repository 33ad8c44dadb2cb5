// libsodium for the portal: random tokens and tickets, token digests for storage, standard
// Base64, and Argon2id password hashes with a bound on how many are worked out at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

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

// Argon2id (crypto_pwhash_str, interactive limits: 64 MiB each). Each hash holds 64 MiB while it
// runs, so only `parallel` run at once and the others wait their turn.
class PasswordHasher final {
 public:
  explicit PasswordHasher(unsigned parallel);

  // The encoded hash, or nothing when memory ran out.
  std::optional<std::string> hash(std::string_view password);
  bool verify(std::string_view encodedHash, std::string_view password);
  // The same work as a failed verify, for a nickname nobody has: the answer's timing does not
  // tell which nicknames exist.
  void verifyWithoutAccount(std::string_view password);

 private:
  std::counting_semaphore<1024> permits;
  std::once_flag dummyOnce;
  std::string dummyHash;
};

}  // namespace devportal
