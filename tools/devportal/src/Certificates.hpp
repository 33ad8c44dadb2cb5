// The portal's TLS identity, made with OpenSSL's library: a local certificate authority and a
// server certificate for 127.0.0.1, ::1 and localhost signed by it. Clients trust the CA file
// (ca.pem) alone, so they verify the server and never switch verification off. The CA's private
// key is used once and never written: nothing else can ever be signed with it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace devportal {

inline constexpr const char* kCaFile = "ca.pem";
inline constexpr const char* kServerCertFile = "server.pem";
inline constexpr const char* kServerKeyFile = "server-key.pem";

// Writes ca.pem, server.pem and server-key.pem (mode 0600) into dir, creating it when missing.
// Refuses to replace files that are there.
bool makeCertificates(const std::string& dir, std::string& error);

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct ServerIdentity {
  std::unique_ptr<X509, X509Free> certificate;
  std::unique_ptr<EVP_PKEY, KeyFree> key;
};

// Reads server.pem and server-key.pem; refuses an expired certificate or a key that does not
// belong to it.
bool loadServerIdentity(const std::string& dir, ServerIdentity& out, std::string& error);

}  // namespace devportal
