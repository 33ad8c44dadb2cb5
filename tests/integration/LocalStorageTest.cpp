// The credentials kept on the device: the nickname in the plain store, the password only in the
// protected one, an older plain password moved over, and failures that lose nothing and log no
// secret.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "integration/LocalStorage.h"

namespace {

using Tovana::Data::LocalStorage;
using Tovana::Network::Data::Credentials;

// A protected store that refuses to keep anything, as a locked keyring does.
class RefusingVault final : public engine::CredentialStore {
 public:
  bool Store(std::string_view, std::string_view, std::string* error) override {
    *error = "the keyring is locked";
    return false;
  }
  engine::SecretLookup Load(std::string_view) override {
    engine::SecretLookup r;
    r.status = engine::SecretLookup::Status::Failed;
    r.error = "the keyring is locked";
    return r;
  }
  bool Erase(std::string_view, std::string* error) override {
    *error = "the keyring is locked";
    return false;
  }
};

class LocalStorageTest : public ::testing::Test {
 protected:
  LocalStorageTest() : engine_(engine::Engine::Options{}) {
    auto prefs = std::make_unique<engine::MemoryPreferenceStore>();
    prefs_ = prefs.get();
    engine_.services().SetPreferences(std::move(prefs));
  }
  engine::CredentialStore& vault() { return engine_.services().credentials(); }

  engine::Engine engine_;
  engine::MemoryPreferenceStore* prefs_;
  engine::LogCapture log_;
};

TEST_F(LocalStorageTest, SaveLoadAndReset) {
  EXPECT_FALSE(LocalStorage::LoadCredentials().Validate());
  LocalStorage::SaveCredentials({"Bětka", "tajné heslo"});
  EXPECT_EQ(prefs_->flushes(), 1);
  EXPECT_EQ(prefs_->values(), (engine::PreferenceMap{{"user", "Bětka"}}));
  EXPECT_EQ(vault().Load("password").secret, "tajné heslo");
  const Credentials loaded = LocalStorage::LoadCredentials();
  EXPECT_EQ(loaded.user, "Bětka");
  EXPECT_EQ(loaded.password, "tajné heslo");

  LocalStorage::ResetCredentials();
  EXPECT_EQ(prefs_->flushes(), 2);
  const Credentials reset = LocalStorage::LoadCredentials();
  EXPECT_EQ(reset.user, "");
  EXPECT_EQ(reset.password, "");
  EXPECT_FALSE(vault().Load("password").found());
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(LocalStorageTest, APlainPasswordOfAnOlderVersionMovesToTheProtectedStore) {
  prefs_->Set("user", "karel");
  prefs_->Set("password", "staré");
  const Credentials loaded = LocalStorage::LoadCredentials();
  EXPECT_EQ(loaded.user, "karel");
  EXPECT_EQ(loaded.password, "staré");
  EXPECT_FALSE(prefs_->Get("password"));
  EXPECT_EQ(prefs_->flushes(), 1);
  EXPECT_EQ(vault().Load("password").secret, "staré");
  // The next run finds it in the protected store.
  EXPECT_EQ(LocalStorage::LoadCredentials().password, "staré");
}

TEST_F(LocalStorageTest, WhenTheProtectedStoreRefusesNothingIsLostAndNoSecretIsLogged) {
  engine_.services().SetCredentials(std::make_unique<RefusingVault>());
  prefs_->Set("password", "staré");
  EXPECT_EQ(LocalStorage::LoadCredentials().password, "staré");
  // The only copy is kept where it was.
  EXPECT_EQ(prefs_->Get("password"), "staré");
  LocalStorage::SaveCredentials({"karel", "nové"});
  LocalStorage::ResetCredentials();
  EXPECT_EQ(LocalStorage::LoadCredentials().password, "");
  EXPECT_GE(log_.Entries().size(), 3u);
  for (const engine::LogEntry& e : log_.Entries()) {
    EXPECT_EQ(e.text.find("staré"), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find("nové"), std::string::npos) << e.text;
  }
  EXPECT_TRUE(log_.CountContaining("the keyring is locked") >= 3);
}

}  // namespace
