// libsodium for the portal.
#include "Crypto.hpp"

#include <sodium.h>

#include <algorithm>

namespace devportal {
namespace {

class Permit final {
 public:
  explicit Permit(std::counting_semaphore<1024>& s) : semaphore(s) { semaphore.acquire(); }
  ~Permit() { semaphore.release(); }
  Permit(const Permit&) = delete;
  Permit& operator=(const Permit&) = delete;

 private:
  std::counting_semaphore<1024>& semaphore;
};

std::string encode(const unsigned char* bytes, std::size_t size, int variant) {
  std::string out(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, variant);
  out.resize(out.size() - 1);  // the encoded length counts the closing NUL
  return out;
}

}  // namespace

bool initCrypto() { return sodium_init() >= 0; }

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return encode(bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::int32_t randomSessionTicket() {
  std::uint32_t value = 0;
  while (value == 0) value = randombytes_random();
  return static_cast<std::int32_t>(value);
}

std::string tokenDigest(std::string_view token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string base64Encode(std::string_view bytes) {
  return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                sodium_base64_VARIANT_ORIGINAL);
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

PasswordHasher::PasswordHasher(unsigned parallel)
    : permits(static_cast<std::ptrdiff_t>(std::clamp(parallel, 1u, 1024u))) {}

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  Permit permit(permits);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool PasswordHasher::verify(std::string_view encodedHash, std::string_view password) {
  const std::string hashText(encodedHash);  // crypto_pwhash_str_verify reads a C string
  Permit permit(permits);
  return crypto_pwhash_str_verify(hashText.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyWithoutAccount(std::string_view password) {
  std::call_once(dummyOnce, [this] {
    char random[24];
    randombytes_buf(random, sizeof random);
    dummyHash = hash(std::string_view(random, sizeof random)).value_or("");
  });
  if (!dummyHash.empty()) verify(dummyHash, password);
}

}  // namespace devportal
