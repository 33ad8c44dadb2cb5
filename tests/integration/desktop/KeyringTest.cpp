// The desktop's credential store with a keyring: run by with-keyring.sh under a session bus of
// its own with an unlocked gnome-keyring, in a HOME of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/backend/desktop/ProtectedCredentialStore.h"

namespace {

using engine::SecretLookup;

TEST(KeyringTest, ThePasswordGoesToTheKeyringAndNoFileIsWritten) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  engine::desktop::SecretServiceCredentialStore keyring("pairs-test.Credentials");
  std::string error;
  ASSERT_TRUE(keyring.Store("password", "tajné heslo", &error)) << error;
  EXPECT_EQ(keyring.Load("password").secret, "tajné heslo");
  ASSERT_TRUE(keyring.Erase("password", &error)) << error;
  EXPECT_EQ(keyring.Load("password").status, SecretLookup::Status::Missing);
  EXPECT_TRUE(keyring.Erase("password", &error)) << error;

  auto store = engine::desktop::OpenUserCredentials("pairs-test");
  ASSERT_TRUE(store->Store("password", "druhé", &error)) << error;
  EXPECT_EQ(store->Load("password").secret, "druhé");
  EXPECT_EQ(keyring.Load("password").secret, "druhé");
  const std::string sealed = engine::desktop::UserDataPath("pairs-test", "credentials.sealed");
  EXPECT_NE(access(sealed.c_str(), F_OK), 0) << sealed;
  ASSERT_TRUE(store->Erase("password", &error)) << error;
  EXPECT_EQ(store->Load("password").status, SecretLookup::Status::Missing);
}

}  // namespace
