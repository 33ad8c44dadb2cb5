// The portal's TLS identity: the local CA and the server certificate.
#include "Certificates.hpp"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace devportal {
namespace {

// Creates the portal's keys and certificates and loads the server's pair back for use.
// makeCertificates builds and signs everything in memory before it writes the first file;
// loadServerIdentity reads two of those files, parses them and checks that they match and have not
// expired. newCertificate returns an unsigned certificate, so its caller adds the extensions first
// and signs last. Failures come back as false with a text in error, and for OpenSSL calls
// opensslError takes the reason from the library's error queue.
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;  // what clients accept for a server certificate at most

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Certificate = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Appends the oldest queued OpenSSL error to the text, then empties the queue so that a later
// failure cannot report a stale reason. With an empty queue the text stands alone.
std::string opensslError(const char* what) {
  std::string text = what;
  if (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  return text;
}

// Null when generation fails; the reason then waits in OpenSSL's queue for opensslError.
Key newKey() { return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// Parses value in OpenSSL's configuration syntax and attaches the result to cert. The context is
// needed by values that refer to a certificate: "hash" is computed from the public key of cert,
// and "keyid:always" copies the subject key identifier of issuer, which must therefore have that
// extension already.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so ext is freed here whether or not it was added; -1 appends at
  // the end.
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

bool setName(X509_NAME* name, const char* commonName) {
  return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>("pairs devportal"), -1,
                                    -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                    0) == 1;
}

// A certificate for `key` with random serial, valid from an hour ago (clocks differ a little)
// for `days`; self-issued when issuer is null.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, long days, X509* issuer) {
  // Extensions exist only in version 3 certificates, so the version is set explicitly.
  Certificate cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) return nullptr;
  unsigned char serialBytes[16];
  if (RAND_bytes(serialBytes, sizeof serialBytes) != 1) return nullptr;
  serialBytes[0] &= 0x7F;  // a positive serial
  BIGNUM* serial = BN_bin2bn(serialBytes, sizeof serialBytes, nullptr);
  const bool serialSet = serial && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  // BN_free accepts null, so the number is released before the result is tested.
  BN_free(serial);
  if (!serialSet) return nullptr;
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
      !X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(days), 0, nullptr)) {
    return nullptr;
  }
  if (!setName(X509_get_subject_name(cert.get()), commonName)) return nullptr;
  // The subject has to be set by now: a self-issued certificate takes its issuer name from its own
  // subject.
  X509_NAME* issuerName =
      issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(cert.get());
  if (X509_set_issuer_name(cert.get(), issuerName) != 1) return nullptr;
  // The certificate takes its own reference to the key; the caller still owns the one it passed.
  if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
  return cert;
}

// Returns an empty string on failure, which the caller tests for.
std::string pemOf(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  // data points into the BIO's own memory, so the text is copied out before the BIO is freed.
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// With no cipher given, the key is written unencrypted and can be loaded without a passphrase; the
// file's 0600 mode is what keeps other users from reading it.
std::string pemOf(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// A new file only (never through a link, never over an existing one) with the given mode.
bool writeNewFile(const std::filesystem::path& path, const std::string& text, mode_t mode,
                  std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  // write may take only part of the text, so the loop goes on from the count reached; a call
  // interrupted by a signal is simply repeated.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// An empty result has two meanings: error is set when the file could not be opened or was too
// large, and left untouched when the file is empty. loadServerIdentity tells them apart by whether
// error is still empty.
std::string readFile(const std::filesystem::path& path, std::string& error) {
  Bio bio(BIO_new_file(path.c_str(), "rb"));
  if (!bio) {
    error = path.string() + ": cannot read (" + std::strerror(errno) + ")";
    return {};
  }
  std::string text;
  char buffer[4096];
  int n;
  while ((n = BIO_read(bio.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    // The limit of 1 MiB also keeps the sizes well inside the int that BIO_new_mem_buf takes
    // later.
    if (text.size() > 1 << 20) {
      error = path.string() + ": too large for a certificate or key";
      return {};
    }
  }
  return text;
}

}  // namespace

// The three files are written one after another, so a failed write leaves the earlier ones behind,
// and the check for existing files then refuses that folder on the next run.
bool makeCertificates(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path folder(dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  // All names are checked before any key is made. symlink_status looks at the link itself, so even
  // a link pointing nowhere counts as existing.
  for (const char* name : {kCaFile, kServerCertFile, kServerKeyFile}) {
    if (fs::exists(fs::symlink_status(folder / name))) {
      error = (folder / name).string() + " exists already; make-cert writes into an empty folder";
      return false;
    }
  }

  Key caKey = newKey();
  Key serverKey = newKey();
  if (!caKey || !serverKey) {
    error = opensslError("cannot make a key");
    return false;
  }
  // The CA is its own issuer and is signed with its own key. pathlen:0 lets it sign server
  // certificates but no further CA beneath it.
  Certificate ca = newCertificate(caKey.get(), "pairs devportal local CA", kCaDays, nullptr);
  if (!ca ||
      !addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !X509_sign(ca.get(), caKey.get(), EVP_sha256())) {
    error = opensslError("cannot make the CA certificate");
    return false;
  }
  // Issued in the CA's name and signed with the CA's key, while holding the server's own public
  // key. Clients match the address they connect to against the alternative names, so both loopback
  // addresses and localhost are listed. The signature covers the extensions, so it has to come
  // after the last of them.
  Certificate server = newCertificate(serverKey.get(), "localhost", kServerDays, ca.get());
  if (!server ||
      !addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
      !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !addExtension(server.get(), ca.get(), NID_subject_alt_name,
                    "IP:127.0.0.1,IP:::1,DNS:localhost") ||
      !addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      !X509_sign(server.get(), caKey.get(), EVP_sha256())) {
    error = opensslError("cannot make the server certificate");
    return false;
  }
  const std::string caPem = pemOf(ca.get());
  const std::string serverPem = pemOf(server.get());
  const std::string keyPem = pemOf(serverKey.get());
  // All three texts must be ready before the first file is created.
  if (caPem.empty() || serverPem.empty() || keyPem.empty()) {
    error = opensslError("cannot write PEM");
    return false;
  }
  // The key first: if anything fails later no certificate points at a missing key.
  return writeNewFile(folder / kServerKeyFile, keyPem, 0600, error) &&
         writeNewFile(folder / kServerCertFile, serverPem, 0644, error) &&
         writeNewFile(folder / kCaFile, caPem, 0644, error);
}

// out is filled before the last two checks, so its contents count only when the result is true.
bool loadServerIdentity(const std::string& dir, ServerIdentity& out, std::string& error) {
  const std::filesystem::path folder(dir);
  const std::string certPem = readFile(folder / kServerCertFile, error);
  if (certPem.empty()) {
    if (error.empty()) error = (folder / kServerCertFile).string() + " is empty";
    return false;
  }
  const std::string keyPem = readFile(folder / kServerKeyFile, error);
  if (keyPem.empty()) {
    if (error.empty()) error = (folder / kServerKeyFile).string() + " is empty";
    return false;
  }
  // These BIOs read the strings in place without copying them, so certPem and keyPem must outlive
  // them.
  Bio certBio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
  Bio keyBio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
  out.certificate.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  out.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!out.certificate || !out.key) {
    error = opensslError(("cannot read the certificate or key in " + dir).c_str());
    return false;
  }
  // Compares the public key in the certificate with that of the private key; a mixed-up pair is
  // refused here instead of failing in a handshake.
  if (X509_check_private_key(out.certificate.get(), out.key.get()) != 1) {
    error = opensslError(("the key in " + dir + " does not belong to its certificate").c_str());
    return false;
  }
  // The comparison gives a negative number for a past time and 0 for one it cannot read, so <= 0
  // refuses both.
  if (X509_cmp_current_time(X509_get0_notAfter(out.certificate.get())) <= 0) {
    error = "the server certificate in " + dir +
            " has expired; make a new one with: devportal make-cert NEW_FOLDER";
    return false;
  }
  return true;
}

}  // namespace devportal
