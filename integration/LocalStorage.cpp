// The credentials over the engine's preference and credential stores. Failures are logged with
// the reason the store gives, never with the password.
#include "integration/LocalStorage.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace Tovana::Data {

namespace {

using Network::Data::Credentials;

// Keeps the sign-in name in the preferences and the password in the credential store, both reached
// through the current engine. Saving and resetting change both stores and flush the preferences
// last; loading also moves a password it finds in the preferences. With no current engine, saving
// and resetting do nothing and loading gives empty credentials.
engine::Services* ServicesOrNone() {
  return engine::Engine::HasCurrent() ? &engine::Engine::Current().services() : nullptr;
}

void Flush(engine::PreferenceStore& preferences) {
  std::string error;
  if (!preferences.Flush(&error)) {
    engine::Log::Warning(engine::Format("The sign-in name is not saved: {0}", error));
  }
}

}  // namespace

// A password that cannot be stored is logged but does not stop the flush, so the name can be saved
// without it.
void LocalStorage::SaveCredentials(const Credentials& credentials) {
  engine::Services* services = ServicesOrNone();
  if (!services) return;
  services->preferences().Set(kUserKey, credentials.user);
  std::string error;
  if (!services->credentials().Store(kPasswordKey, credentials.password, &error)) {
    engine::Log::Warning(engine::Format("The password is not saved: {0}", error));
  }
  Flush(services->preferences());
}

Credentials LocalStorage::LoadCredentials() {
  Credentials c;
  engine::Services* services = ServicesOrNone();
  if (!services) return c;
  engine::PreferenceStore& preferences = services->preferences();
  engine::CredentialStore& vault = services->credentials();
  c.user = preferences.Get(kUserKey).value_or("");
  // A password in the preferences wins: the credential store is then not read, and the password is
  // returned even when the move fails.
  if (std::optional<std::string> plain = preferences.Get(kPasswordKey)) {
    c.password = std::move(*plain);
    std::string error;
    if (vault.Store(kPasswordKey, c.password, &error)) {
      // With the plain copy gone, the next load skips this branch and reads the credential store.
      preferences.Erase(kPasswordKey);
      Flush(preferences);
    } else {
      // The only copy stays where it is until the protected store takes it.
      engine::Log::Warning(engine::Format(
          "The password kept by an older version cannot be moved to the protected store: {0}",
          error));
    }
    return c;
  }
  engine::SecretLookup secret = vault.Load(kPasswordKey);
  // A lookup that is neither found nor Failed leaves the password empty without a warning.
  if (secret.found()) {
    c.password = std::move(secret.secret);
  } else if (secret.status == engine::SecretLookup::Status::Failed) {
    engine::Log::Warning(engine::Format("The saved password cannot be read: {0}", secret.error));
  }
  return c;
}

void LocalStorage::ResetCredentials() {
  engine::Services* services = ServicesOrNone();
  if (!services) return;
  // Set to an empty text rather than erased; LoadCredentials gives "" either way.
  services->preferences().Set(kUserKey, "");
  services->preferences().Erase(kPasswordKey);
  std::string error;
  if (!services->credentials().Erase(kPasswordKey, &error)) {
    engine::Log::Warning(engine::Format("The saved password cannot be removed: {0}", error));
  }
  Flush(services->preferences());
}

}  // namespace Tovana::Data
