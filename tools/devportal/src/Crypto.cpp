// libsodium for the portal.
#include "Crypto.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "Log.hpp"

namespace devportal {
namespace {

// Jobs and answers on a helper's socket: one byte, then texts as a 32-bit length and bytes.
constexpr char kHashJob = 'h';
constexpr char kVerifyJob = 'v';
constexpr char kYes = '1';
constexpr char kNo = '0';
constexpr std::uint32_t kMaxText = 1 << 20;

// A stream socket may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns writing to
// a closed peer into an error return; otherwise SIGPIPE could end the whole process.
bool writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// True only when all size bytes arrived. A peer that closes makes read return 0, which counts as
// failure; this is how a helper learns that it should end.
bool readAll(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The length goes out in native byte order, which suits both ends because they are forks of one
// process.
bool writeText(int fd, std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  return writeAll(fd, &size, sizeof size) && writeAll(fd, text.data(), text.size());
}

// The length is checked before the resize, so a bad one cannot cause a huge allocation.
bool readText(int fd, std::string& text) {
  std::uint32_t size = 0;
  if (!readAll(fd, &size, sizeof size) || size > kMaxText) return false;
  text.resize(size);
  return readAll(fd, text.data(), size);
}

// A helper's life: jobs until the server closes its end.
[[noreturn]] void helperMain(int fd) {
  std::string first, second;
  char job = 0;
  // The order must mirror ask: job, two texts, then verdict and answer back. Both texts are sent
  // for either job, even when one is empty, so the two ends stay in step.
  while (readAll(fd, &job, 1) && readText(fd, first) && readText(fd, second)) {
    std::string answer;
    bool yes = false;
    if (job == kHashJob) {
      char out[crypto_pwhash_STRBYTES];
      // The resulting text contains the salt and the cost limits, so a later verify needs nothing
      // else.
      yes = crypto_pwhash_str(out, first.data(), first.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
      if (yes) answer = out;
    } else if (job == kVerifyJob) {
      yes = crypto_pwhash_str_verify(first.c_str(), second.data(), second.size()) == 0;
    }
    // A hash job has the password in first, a verify job in second, so both are wiped.
    sodium_memzero(second.data(), second.size());
    sodium_memzero(first.data(), first.size());
    const char verdict = yes ? kYes : kNo;
    if (!writeAll(fd, &verdict, 1) || !writeText(fd, answer)) break;
  }
  ::_exit(0);
}

// For 32 bytes without padding, 44 characters are reserved and 43 remain.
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
  // Values from 2^31 up become negative: 0xFFFFFFFF gives -1.
  return static_cast<std::int32_t>(value);
}

// No key or salt goes in, so equal tokens give equal digests and a stored one can be looked up; 32
// bytes make 64 hex digits.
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
  // Four characters carry three bytes; the extra 3 cover an incomplete group. Eight characters
  // reserve 9 bytes for at most 6.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first foreign character and still reports
  // success, so end must also be compared with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Makes 1 to 64 helpers. If a socket pair or fork fails, it carries on with those already made;
// with none, ask returns nothing at once.
PasswordHasher::PasswordHasher(unsigned count) {
  const pid_t parent = ::getpid();
  for (unsigned i = 0; i < std::clamp(count, 1u, 64u); ++i) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only this helper's end stays open; a server that dies takes its helpers with it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The server may have died before prctl took effect, and then no signal would come; a
      // changed parent reveals that.
      if (::getppid() != parent) ::_exit(0);
      // These are inherited copies of the server's ends. Left open, they would keep earlier
      // helpers from seeing the end of their stream when the server closes its own.
      for (const Helper& earlier : helpers) ::close(earlier.socket);
      ::close(pair[0]);
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, 0);
      ::dup2(nothing, 1);
      helperMain(pair[1]);
    }
    ::close(pair[1]);
    if (pid < 0) {
      ::close(pair[0]);
      break;
    }
    helpers.push_back(Helper{pid, pair[0]});
    idle.push_back(pair[0]);
    ++alive;
  }
}

PasswordHasher::~PasswordHasher() {
  // Closing every socket first ends the helpers' read loops, so the waits that follow can finish
  // and leave no zombie processes.
  for (const Helper& helper : helpers) ::close(helper.socket);
  for (const Helper& helper : helpers) {
    while (::waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

std::optional<std::string> PasswordHasher::ask(char job, std::string_view first,
                                               std::string_view second) {
  int fd = -1;
  {
    std::unique_lock lock(mutex);
    // Testing alive as well keeps callers from waiting forever once the last helper is gone.
    freed.wait(lock, [this] { return !idle.empty() || alive == 0; });
    if (idle.empty()) return std::nullopt;
    fd = idle.back();
    idle.pop_back();
  }
  char verdict = kNo;
  std::string answer;
  // Runs without the lock, so other callers can use other helpers meanwhile; fd is out of idle and
  // belongs to this call alone.
  const bool done = writeAll(fd, &job, 1) && writeText(fd, first) && writeText(fd, second) &&
                    readAll(fd, &verdict, 1) && readText(fd, answer);
  if (!done) {
    // A helper that broke off stays out of the pool (forking anew in a threaded server is not
    // safe); the others carry on.
    log::error("passwords: a hashing helper stopped answering");
    {
      std::lock_guard lock(mutex);
      --alive;
    }
    // Every waiter has to look at alive again, as this may have been the last helper.
    freed.notify_all();
    return std::nullopt;
  }
  {
    std::lock_guard lock(mutex);
    idle.push_back(fd);
  }
  freed.notify_one();
  // A helper's no and a broken helper look the same to the caller.
  if (verdict != kYes) return std::nullopt;
  return answer;
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
  return ask(kHashJob, password, {});
}

bool PasswordHasher::verify(std::string_view encodedHash, std::string_view password) {
  // A successful verify carries an empty answer, so the presence of a value is tested, not its
  // text.
  return ask(kVerifyJob, encodedHash, password).has_value();
}

void PasswordHasher::verifyWithoutAccount(std::string_view password) {
  // Concurrent first calls wait for the same hash; afterwards dummyHash is only read and needs no
  // lock.
  std::call_once(dummyOnce, [this] {
    char random[24];
    randombytes_buf(random, sizeof random);
    dummyHash = hash(std::string_view(random, sizeof random)).value_or("");
  });
  if (!dummyHash.empty()) verify(dummyHash, password);
}

}  // namespace devportal
