// The desktop's protected credential store: the desktop's Secret Service (a keyring, through
// libsecret) when one is reachable, otherwise a file sealed with libsodium's secretbox whose key
// sits in a separate file only this user can read, under the user's XDG data folder. A secret
// the keyring refuses (locked, no default collection) goes to the sealed file instead, and a
// lookup the keyring cannot answer looks there too. Secrets are never logged.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace engine::desktop {

// $XDG_DATA_HOME/<appFolder>/<file> (~/.local/share/... when unset or relative); "" when neither
// can be named.
std::string UserDataPath(std::string_view appFolder, std::string_view file);

// Secrets in one file sealed with XSalsa20-Poly1305 (nonce, then the sealed JSON object of keys
// and secrets), written whole through the atomic writer with mode 0600. The 32-byte key is made
// on first use, in its own file created exclusively with mode 0600; a key file that others may
// read, that is a link, or that is not 32 bytes is refused (nothing is stored or read then). A
// sealed file that does not open with the key is kept aside as "<file>.unreadable" before a new
// one is written, so nothing is lost.
class SealedFileCredentialStore final : public CredentialStore {
 public:
  SealedFileCredentialStore(std::string sealedPath, std::string keyPath);
  bool Store(std::string_view key, std::string_view secret, std::string* error) override;
  SecretLookup Load(std::string_view key) override;
  bool Erase(std::string_view key, std::string* error) override;

 private:
  std::string sealedPath_;
  std::string keyPath_;
};

// The Secret Service over D-Bus. Each call waits at most `timeoutMs` for the service (a service
// that never answers would otherwise hold the program for most of a minute).
class SecretServiceCredentialStore final : public CredentialStore {
 public:
  static constexpr int kDefaultTimeoutMs = 3000;
  explicit SecretServiceCredentialStore(std::string schemaName, int timeoutMs = kDefaultTimeoutMs);
  bool Store(std::string_view key, std::string_view secret, std::string* error) override;
  SecretLookup Load(std::string_view key) override;
  bool Erase(std::string_view key, std::string* error) override;

 private:
  std::string schemaName_;
  int timeoutMs_;
};

// The keyring first, the sealed file where it cannot serve. Without a session bus
// (DBUS_SESSION_BUS_ADDRESS unset) the keyring is not tried; once it has shown that no Secret
// Service exists, it is not tried again in this run.
class ProtectedCredentialStore final : public CredentialStore {
 public:
  ProtectedCredentialStore(std::unique_ptr<CredentialStore> keyring,
                           std::unique_ptr<CredentialStore> sealedFile);
  bool Store(std::string_view key, std::string_view secret, std::string* error) override;
  SecretLookup Load(std::string_view key) override;
  bool Erase(std::string_view key, std::string* error) override;

 private:
  bool KeyringUsable(const std::string& error);
  std::unique_ptr<CredentialStore> keyring_;  // none when there is no session bus
  std::unique_ptr<CredentialStore> sealed_;
};

// The user's store for this program: the keyring under the schema "<appFolder>.Credentials" and
// the sealed file credentials.sealed with its key credentials.key in the XDG data folder. When
// no data folder can be named, only the keyring (or, without one, this run's memory).
std::unique_ptr<CredentialStore> OpenUserCredentials(std::string_view appFolder);

}  // namespace engine::desktop
