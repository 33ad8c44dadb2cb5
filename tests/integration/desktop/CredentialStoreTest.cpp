// The desktop's protected credential store without a keyring: the sealed file and its key file
// (modes, refusals, a damaged file kept aside), and the store that falls back from a keyring that
// refuses or is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/backend/desktop/ProtectedCredentialStore.h"
#include "engine/core/Log.h"
#include "tests/support/TempContent.h"

namespace {

using engine::SecretLookup;
using engine::desktop::ProtectedCredentialStore;
using engine::desktop::SealedFileCredentialStore;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, so the callers
// below read only after a Store that is asserted to have succeeded.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
// lstat reports on a link itself and not on its target. The struct starts zeroed, so a failed call
// gives 0, which no expected mode here matches. The mask drops the file type bits: a regular file
// of mode 0100600 gives 0600.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

class SealedFileTest : public ::testing::Test {
 protected:
  std::string sealed() const { return dir_.dir() + "/pairs/credentials.sealed"; }
  std::string key() const { return dir_.dir() + "/pairs/credentials.key"; }
  // Builds a new store over the same two paths on each call, so whatever two of them have in
  // common has gone through the files.
  SealedFileCredentialStore store() const { return {sealed(), key()}; }
  testsupport::TempContent dir_;
};

TEST_F(SealedFileTest, SecretsRoundTripSealedInPrivateFiles) {
  auto s = store();
  // Nothing is stored yet, and that must read as Missing. Failed is kept for a secret that may be
  // there but cannot be read.
  EXPECT_EQ(s.Load("password").status, SecretLookup::Status::Missing);
  std::string error;
  ASSERT_TRUE(s.Store("password", "tajné heslo ž", &error)) << error;
  ASSERT_TRUE(s.Store("other", "x", &error)) << error;
  EXPECT_EQ(s.Load("password").secret, "tajné heslo ž");
  EXPECT_EQ(s.Load("other").secret, "x");
  EXPECT_EQ(ModeOf(sealed()), 0600u);
  EXPECT_EQ(ModeOf(key()), 0600u);
  EXPECT_EQ(Bytes(key()).size(), 32u);
  // Looks for the UTF-8 bytes of the secret's first word, which would be found if the secret were
  // written as it is.
  EXPECT_EQ(Bytes(sealed()).find("tajné"), std::string::npos);
  // Another store over the same files reads them.
  EXPECT_EQ(store().Load("password").secret, "tajné heslo ž");
  ASSERT_TRUE(s.Erase("password", &error)) << error;
  EXPECT_EQ(s.Load("password").status, SecretLookup::Status::Missing);
  EXPECT_EQ(s.Load("other").secret, "x");
  // Erasing a name that was never stored counts as success, so a caller need not Load first.
  EXPECT_TRUE(s.Erase("never stored", &error));
}

TEST_F(SealedFileTest, AKeyFileOthersMayReadOrALinkIsRefused) {
  auto s = store();
  std::string error;
  ASSERT_TRUE(s.Store("password", "a", &error));
  // 0644 lets the group and others read the key. Load and Store must both refuse it, and the
  // refused Store must leave the sealed file alone: once the mode is 0600 again, the secret is
  // still "a" and not "b".
  chmod(key().c_str(), 0644);
  EXPECT_EQ(s.Load("password").status, SecretLookup::Status::Failed);
  EXPECT_FALSE(s.Store("password", "b", &error));
  EXPECT_NE(error.find("may be read by others"), std::string::npos) << error;
  chmod(key().c_str(), 0600);
  EXPECT_EQ(s.Load("password").secret, "a");

  // The link leads to the same key that worked a moment ago, still with mode 0600, so being a link
  // is the only thing left to refuse.
  const std::string moved = key() + ".real";
  ASSERT_EQ(rename(key().c_str(), moved.c_str()), 0);
  ASSERT_EQ(symlink(moved.c_str(), key().c_str()), 0);
  const SecretLookup viaLink = s.Load("password");
  EXPECT_EQ(viaLink.status, SecretLookup::Status::Failed);
  EXPECT_FALSE(s.Store("password", "c", &error));
}

TEST_F(SealedFileTest, ADamagedSealedFileIsKeptAsideBeforeANewOneIsWritten) {
  auto s = store();
  std::string error;
  ASSERT_TRUE(s.Store("password", "a", &error));
  std::string bytes = Bytes(sealed());
  // Flips the lowest bit of the last byte. The length stays the same, so only a check of the
  // content can notice the damage.
  bytes[bytes.size() - 1] ^= 1;
  // The temporary stream is flushed and closed at the end of this statement, so the damage is on
  // disk before Load reads it.
  std::ofstream(sealed(), std::ios::binary) << bytes;
  const SecretLookup damaged = s.Load("password");
  EXPECT_EQ(damaged.status, SecretLookup::Status::Failed);
  EXPECT_NE(damaged.error.find("does not open with its key"), std::string::npos);
  engine::LogCapture log;
  ASSERT_TRUE(s.Store("password", "b", &error)) << error;
  // The copy kept aside must equal the damaged bytes exactly; Store may neither repair nor cut
  // them.
  EXPECT_EQ(Bytes(sealed() + ".unreadable"), bytes);
  EXPECT_EQ(s.Load("password").secret, "b");
  EXPECT_EQ(log.CountContaining("kept as"), 1);
}

// A keyring that answers as told, counting its calls.
class FakeKeyring final : public engine::CredentialStore {
 public:
  // The text matters as much as the refusal: the two keyring tests below differ in this message,
  // and the store is expected to behave differently for each.
  FakeKeyring(std::string error, int* calls) : error_(std::move(error)), calls_(calls) {}
  bool Store(std::string_view, std::string_view, std::string* error) override {
    ++*calls_;
    *error = error_;
    return false;
  }
  // Load has no error parameter, so the reason travels in the result beside the Failed status.
  SecretLookup Load(std::string_view) override {
    ++*calls_;
    SecretLookup r;
    r.status = SecretLookup::Status::Failed;
    r.error = error_;
    return r;
  }
  bool Erase(std::string_view, std::string* error) override {
    ++*calls_;
    *error = error_;
    return false;
  }

 private:
  std::string error_;
  int* calls_;  // outlives the keyring, which the store may drop
};

TEST_F(SealedFileTest, WhenTheKeyringRefusesTheSealedFileKeepsTheSecret) {
  int calls = 0;
  auto keyring =
      std::make_unique<FakeKeyring>("Cannot create an item in a locked collection", &calls);
  ProtectedCredentialStore s(std::move(keyring),
                             std::make_unique<SealedFileCredentialStore>(sealed(), key()));
  std::string error;
  ASSERT_TRUE(s.Store("password", "heslo", &error)) << error;
  EXPECT_EQ(s.Load("password").secret, "heslo");
  // One call comes from Store and one from Load.
  EXPECT_EQ(calls, 2);  // a locked keyring is asked again next time
  // The keyring refuses the erase as well, so either outcome is accepted here. What must hold is
  // checked next through a separate store: the sealed copy is gone.
  EXPECT_TRUE(s.Erase("password", &error) || !error.empty());
  EXPECT_EQ(SealedFileCredentialStore(sealed(), key()).Load("password").status,
            SecretLookup::Status::Missing);
}

TEST_F(SealedFileTest, AKeyringThatIsNotThereIsAskedOnce) {
  int calls = 0;
  // This message says that no secret service exists on the bus, unlike the locked collection
  // above, which may be unlocked later.
  auto keyring = std::make_unique<FakeKeyring>(
      "The name org.freedesktop.secrets was not provided by any .service files", &calls);
  ProtectedCredentialStore s(std::move(keyring),
                             std::make_unique<SealedFileCredentialStore>(sealed(), key()));
  std::string error;
  ASSERT_TRUE(s.Store("password", "heslo", &error)) << error;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(s.Load("password").secret, "heslo");
  // With no keyring to hold a copy, the sealed file alone decides, so the erase must succeed
  // outright.
  EXPECT_TRUE(s.Erase("password", &error)) << error;
}

TEST_F(SealedFileTest, WithoutASessionBusTheUsersStoreIsTheSealedFile) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because unsetenv may invalidate the pointer getenv returned. Afterwards `bus` serves
  // only to tell whether the variable was set.
  const std::string savedBus = bus ? bus : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Both variables must be in place before OpenUserCredentials, which takes no path or bus of its
  // own. With this data home, the name "pairs" leads to the fixture's own sealed() and key().
  setenv("XDG_DATA_HOME", dir_.dir().c_str(), 1);
  auto s = engine::desktop::OpenUserCredentials("pairs");
  std::string error;
  ASSERT_TRUE(s->Store("password", "heslo", &error)) << error;
  // Reading through the fixture's store proves both the place and the format: it opens the secret
  // with the files at those paths.
  EXPECT_EQ(store().Load("password").secret, "heslo");
  unsetenv("XDG_DATA_HOME");
  // Puts the variable back only if it existed, since an empty value is not the same as none. The
  // environment is shared by the whole process, later tests included.
  if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
}

}  // namespace
