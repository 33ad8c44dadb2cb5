// The keyring through libsecret with bounded waits, the sealed file through libsodium, and the
// store that puts them together.
#include "engine/backend/desktop/ProtectedCredentialStore.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/backend/desktop/SharedLibrary.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// Keeps secrets in the desktop keyring when one answers, and otherwise in one encrypted file.
// OpenUserCredentials picks the stores the environment allows; ProtectedCredentialStore then asks
// the keyring first, falls back to the sealed file, and drops the keyring for the rest of its life
// once an error text shows that no service is there. Each keyring call passes through RunBounded,
// which turns libsecret's asynchronous calls into blocking ones with a time limit. The sealed file
// is opened, changed and rewritten whole on each change, with a key that only Store may create.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

SecretLookup Failed(std::string error) {
  SecretLookup r;
  r.status = SecretLookup::Status::Failed;
  r.error = std::move(error);
  return r;
}

// sodium_memzero is not removed by the optimiser, as a plain memset before a clear could be. It
// covers the string's present length only, so it must run before the text is shortened or moved
// away.
void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Creates the missing folders of `dir`, private to the user.
bool MakeFolders(const std::string& dir, std::string* error) {
  if (dir.empty()) return true;
  // Starting at 1 skips the leading slash, so that "/a/b" makes "/a" and then "/a/b", never an
  // empty name.
  std::size_t pos = 1;
  while (pos <= dir.size()) {
    const std::size_t next = dir.find('/', pos);
    const std::string part = dir.substr(0, next == std::string::npos ? dir.size() : next);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return Fail(error, Format("cannot make {0} ({1})", part, std::strerror(errno)));
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return true;
}

// Reads the key file: a regular file of this user, not a link, that nobody else may read, of
// exactly the key's size.
bool ReadKey(const std::string& path, unsigned char* key, std::string* error, bool* missing) {
  *missing = false;
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a FIFO
  // before its type can be looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) *missing = true;
    return Fail(error,
                Format("the key file {0} cannot be opened ({1})", path, std::strerror(errno)));
  }
  struct stat st {};
  std::string problem;
  // The checks use the open descriptor, so they concern the very file that is read even if the
  // name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    problem = "may be read by others (it must be the user's own, mode 0600)";
  } else if (st.st_size != crypto_secretbox_KEYBYTES) {
    problem = "does not hold a key";
  } else if (read(fd, key, crypto_secretbox_KEYBYTES) != crypto_secretbox_KEYBYTES) {
    problem = "cannot be read";
  }
  close(fd);
  if (!problem.empty()) return Fail(error, Format("the key file {0} {1}", path, problem));
  return true;
}

// The key, made on first use: the file is created exclusively, so two programs starting at once
// end up with the same key.
bool KeyFor(const std::string& path, unsigned char* key, bool create, std::string* error) {
  bool missing = false;
  if (ReadKey(path, key, error, &missing)) return true;
  // Only a missing key file is replaced. One that fails the checks is left as it is, because a new
  // key could not open what was sealed with the old one.
  if (!missing || !create) return false;
  if (!MakeFolders(ParentOf(path), error)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return ReadKey(path, key, error, &missing);
    return Fail(error, Format("the key file {0} cannot be made ({1})", path, std::strerror(errno)));
  }
  crypto_secretbox_keygen(key);
  // The key is synced before any file is sealed with it; otherwise a power cut could leave a
  // sealed file whose key never reached the disk.
  const bool written =
      write(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES && fsync(fd) == 0;
  close(fd);
  if (!written) {
    // A partial key would fail the size check on each later run and block the store, so it is
    // removed.
    unlink(path.c_str());
    return Fail(error, Format("the key file {0} cannot be written", path));
  }
  return true;
}

using SecretMap = std::map<std::string, std::string>;

void WipeAll(SecretMap& m) {
  for (auto& [k, v] : m) Wipe(v);
  m.clear();
}

enum class Opened { Ok, Missing, Unreadable };

// The secrets of the sealed file.
Opened OpenSealed(const std::string& path, const unsigned char* key, SecretMap& out,
                  std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(path, bytes, &why, kMaxSettingsFileBytes)) {
    // Only a name that does not exist counts as missing; a file that is there but cannot be read
    // is Unreadable, so that it is not taken for an empty store.
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return Opened::Missing;
    Fail(error, Format("{0} cannot be read ({1})", path, why));
    return Opened::Unreadable;
  }
  // The file is a nonce, then the authentication tag, then the ciphertext, which is as long as the
  // text. With libsodium's sizes of 24 and 16 bytes anything under 40 is refused, which also keeps
  // the subtraction below from wrapping round; a file of 100 bytes holds 60 bytes of text.
  if (bytes.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    Fail(error, Format("{0} is not a sealed file", path));
    return Opened::Unreadable;
  }
  std::string plain(bytes.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked before the text is given out, so a changed byte or the wrong key ends in an
  // error instead of garbled secrets.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 bytes.data() + crypto_secretbox_NONCEBYTES,
                                 bytes.size() - crypto_secretbox_NONCEBYTES, bytes.data(),
                                 key) != 0) {
    Fail(error, Format("{0} does not open with its key (damaged, or sealed with another)", path));
    return Opened::Unreadable;
  }
  nlohmann::json j = nlohmann::json::parse(plain, nullptr, false);
  Wipe(plain);
  if (!j.is_object()) {
    Fail(error, Format("{0} holds no secrets", path));
    return Opened::Unreadable;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.value().is_string()) out[it.key()] = it.value().get<std::string>();
  }
  return Opened::Ok;
}

bool WriteSealed(const std::string& path, const unsigned char* key, const SecretMap& secrets,
                 std::string* error) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : secrets) j[k] = v;
  // The replace handler puts a substitute character for invalid UTF-8 where the default would
  // throw, so a secret must be valid UTF-8 to come back unchanged.
  std::string plain = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // Each write draws a new nonce and stores it in front, since using one twice with the same key
  // would give away information about both texts. At 24 bytes, random ones do not repeat in
  // practice.
  randombytes_buf(out, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out,
                        key);
  Wipe(plain);
  AtomicWriteOptions options;
  options.permissions = 0600;
  return WriteFileAtomically(path, sealed, error, options);
}

// Keeps an unreadable sealed file under another name, so that writing a new one loses nothing.
void KeepAside(const std::string& path) {
  std::string aside = path + ".unreadable";
  for (int n = 2; access(aside.c_str(), F_OK) == 0 && n <= 100; ++n) {
    aside = Format("{0}.unreadable-{1}", path, n);
  }
  if (rename(path.c_str(), aside.c_str()) == 0) {
    Log::Warning(
        Format("The sealed credentials {0} cannot be opened; they are kept as {1}.", path, aside));
  }
}

// ---- libsecret with bounded waits ----

// The functions of libsecret and of the GLib under it, as members named without their prefix
// (GLib defines some of its names as macros as well).
#define PAIRS_KEYRING_FUNCTIONS(X)                                        \
  X(object_ref, g_object_ref)                                             \
  X(object_unref, g_object_unref)                                         \
  X(error_free, g_error_free)                                             \
  X(main_context_new, g_main_context_new)                                 \
  X(main_context_unref, g_main_context_unref)                             \
  X(main_context_push_thread_default, g_main_context_push_thread_default) \
  X(main_context_pop_thread_default, g_main_context_pop_thread_default)   \
  X(main_context_iteration, g_main_context_iteration)                     \
  X(cancellable_new, g_cancellable_new)                                   \
  X(cancellable_cancel, g_cancellable_cancel)                             \
  X(get_monotonic_time, g_get_monotonic_time)                             \
  X(timeout_source_new, g_timeout_source_new)                             \
  X(source_set_callback, g_source_set_callback)                           \
  X(source_attach, g_source_attach)                                       \
  X(source_destroy, g_source_destroy)                                     \
  X(source_unref, g_source_unref)                                         \
  X(password_store, secret_password_store)                                \
  X(password_store_finish, secret_password_store_finish)                  \
  X(password_lookup, secret_password_lookup)                              \
  X(password_lookup_finish, secret_password_lookup_finish)                \
  X(password_clear, secret_password_clear)                                \
  X(password_clear_finish, secret_password_clear_finish)                  \
  X(password_free, secret_password_free)

// The keyring's library, opened with the first use of the keyring: a run that stores no
// password never maps it and GLib.
struct KeyringLibrary {
// decltype takes each pointer's type from the library headers without referring to the function
// itself, so nothing has to be linked.
#define PAIRS_DECLARE(member, function) decltype(&::function) member = nullptr;
  PAIRS_KEYRING_FUNCTIONS(PAIRS_DECLARE)
#undef PAIRS_DECLARE
  std::string error;  // why the library cannot be used; empty when it can
};

// KeyringUsable recognises a load failure by this prefix, so error texts about the library have to
// begin with it.
constexpr const char* kNoKeyringLibrary = "the keyring library cannot be used";

// Looks the functions up once and keeps the result, a failure included. Callers must check error
// before using a pointer: after the first failed lookup the rest are not tried and stay null.
const KeyringLibrary& Keyring() {
  static const KeyringLibrary lib = [] {
    KeyringLibrary l;
    SharedLibrary secret("libsecret-1.so.0");
    bool found = secret.loaded();
#define PAIRS_FIND(member, function) found = found && secret.Find(l.member, #function);
    PAIRS_KEYRING_FUNCTIONS(PAIRS_FIND)
#undef PAIRS_FIND
    if (!found) l.error = Format("{0}: {1}", kNoKeyringLibrary, secret.error());
    return l;
  }();
  return lib;
}

struct Pending {
  bool done = false;
  GAsyncResult* result = nullptr;
};

void OnReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  // The result may be released once the callback returns, so a reference is taken here; RunBounded
  // gives it back after finish.
  p->result = static_cast<GAsyncResult*>(Keyring().object_ref(result));
  p->done = true;
}

// Runs one asynchronous call on a private main context until it completes, cancelling it when
// it takes longer than timeoutMs; the result goes to `finish`. Returns what `finish` returns.
template <class Start, class Finish>
auto RunBounded(int timeoutMs, Start start, Finish finish) {
  const KeyringLibrary& lib = Keyring();
  GMainContext* context = lib.main_context_new();
  // GLib delivers the callback on the context that was the thread's default when the call started,
  // so this has to come before start. Being private, the context runs none of the program's other
  // sources during the wait.
  lib.main_context_push_thread_default(context);
  GCancellable* cancellable = lib.cancellable_new();
  Pending pending;
  start(cancellable, &pending);
  const gint64 deadline = lib.get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  bool cancelled = false;
  // Cancelling does not end the loop: the callback still comes and writes to pending, which lives
  // on this stack, so the function must not return before it.
  while (!pending.done) {
    if (!cancelled && lib.get_monotonic_time() >= deadline) {
      lib.cancellable_cancel(cancellable);
      cancelled = true;
    }
    // Wakes at least every 50 ms to look at the deadline.
    GSource* tick = lib.timeout_source_new(50);
    lib.source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    lib.source_attach(tick, context);
    lib.main_context_iteration(context, TRUE);
    // The wait may have ended for another reason before the tick fired; destroying it keeps old
    // ticks from piling up on the context.
    lib.source_destroy(tick);
    lib.source_unref(tick);
  }
  auto outcome = finish(pending.result, cancelled);
  lib.object_unref(pending.result);
  lib.object_unref(cancellable);
  lib.main_context_pop_thread_default(context);
  lib.main_context_unref(context);
  return outcome;
}

std::string ErrorText(GError* e, bool cancelled, int timeoutMs) {
  // KeyringUsable searches for "gave no answer within", so this wording and that test must change
  // together. GLib's own message would only say that the operation was cancelled.
  if (cancelled) return Format("the Secret Service gave no answer within {0} ms", timeoutMs);
  std::string text = e && e->message ? e->message : "the Secret Service failed";
  return text;
}

}  // namespace

std::string UserDataPath(std::string_view appFolder, std::string_view file) {
  const std::string tail = "/" + std::string(appFolder) + "/" + std::string(file);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask. With only HOME=/home/u set, the
  // folder Game and the file f give /home/u/.local/share/Game/f.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + tail;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share" + tail;
  return "";
}

// ---- Sealed file ----

SealedFileCredentialStore::SealedFileCredentialStore(std::string sealedPath, std::string keyPath)
    : sealedPath_(std::move(sealedPath)), keyPath_(std::move(keyPath)) {}

bool SealedFileCredentialStore::Store(std::string_view key, std::string_view secret,
                                      std::string* error) {
  if (!SodiumReady()) return Fail(error, "libsodium cannot start");
  unsigned char k[crypto_secretbox_KEYBYTES];
  if (!KeyFor(keyPath_, k, true, error)) return false;
  SecretMap secrets;
  std::string why;
  // A missing file leaves the map empty; an unreadable one goes to KeepAside first, and the new
  // file then begins with this secret alone.
  if (OpenSealed(sealedPath_, k, secrets, &why) == Opened::Unreadable) {
    WipeAll(secrets);
    KeepAside(sealedPath_);
  }
  // The old value is overwritten before the assignment can release its memory; for a new key this
  // only makes an empty entry.
  Wipe(secrets[std::string(key)]);
  secrets[std::string(key)] = std::string(secret);
  const bool ok = WriteSealed(sealedPath_, k, secrets, error);
  WipeAll(secrets);
  sodium_memzero(k, sizeof k);
  return ok;
}

SecretLookup SealedFileCredentialStore::Load(std::string_view key) {
  if (!SodiumReady()) return Failed("libsodium cannot start");
  // Looked at before the key, so a store that was never written answers as for an unknown key
  // instead of failing on a missing key file.
  if (access(sealedPath_.c_str(), F_OK) != 0 && errno == ENOENT) return {};
  unsigned char k[crypto_secretbox_KEYBYTES];
  std::string error;
  if (!KeyFor(keyPath_, k, false, &error)) return Failed(error);
  SecretMap secrets;
  const Opened opened = OpenSealed(sealedPath_, k, secrets, &error);
  sodium_memzero(k, sizeof k);
  if (opened == Opened::Unreadable) return Failed(error);
  SecretLookup r;
  auto it = secrets.find(std::string(key));
  if (it != secrets.end()) {
    r.status = SecretLookup::Status::Found;
    r.secret = it->second;
  }
  WipeAll(secrets);
  return r;
}

bool SealedFileCredentialStore::Erase(std::string_view key, std::string* error) {
  if (!SodiumReady()) return Fail(error, "libsodium cannot start");
  if (access(sealedPath_.c_str(), F_OK) != 0 && errno == ENOENT) return true;
  unsigned char k[crypto_secretbox_KEYBYTES];
  // No key is made here, nor in Load: a new one could not open the existing file.
  if (!KeyFor(keyPath_, k, false, error)) return false;
  SecretMap secrets;
  const Opened opened = OpenSealed(sealedPath_, k, secrets, error);
  bool ok = true;
  if (opened == Opened::Unreadable) {
    // What cannot be opened holds nothing this program can read: it is kept aside.
    KeepAside(sealedPath_);
  } else if (auto it = secrets.find(std::string(key)); it != secrets.end()) {
    Wipe(it->second);
    secrets.erase(it);
    ok = WriteSealed(sealedPath_, k, secrets, error);
  }
  WipeAll(secrets);
  sodium_memzero(k, sizeof k);
  return ok;
}

// ---- Secret Service ----

SecretServiceCredentialStore::SecretServiceCredentialStore(std::string schemaName, int timeoutMs)
    : schemaName_(std::move(schemaName)), timeoutMs_(timeoutMs) {}

namespace {

// The schema borrows the name's characters, so the string must outlive it; callers pass their
// schemaName_ member. The attribute list ends at the entry with a null name. With no flags set,
// libsecret also matches the schema name, so items of another schema stay out of a lookup.
SecretSchema SchemaOf(const std::string& name) {
  SecretSchema s{};
  s.name = name.c_str();
  s.flags = SECRET_SCHEMA_NONE;
  s.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
  s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}

}  // namespace

bool SecretServiceCredentialStore::Store(std::string_view key, std::string_view secret,
                                         std::string* error) {
  const KeyringLibrary& lib = Keyring();
  if (!lib.error.empty()) return Fail(error, lib.error);
  const SecretSchema schema = SchemaOf(schemaName_);
  const std::string k(key);
  std::string s(secret);
  const std::string label = schemaName_ + ": " + k;
  const int timeout = timeoutMs_;
  // The lambdas and libsecret's callback use locals of this method, which holds because RunBounded
  // returns only once the call has completed.
  const bool ok = RunBounded(
      timeout,
      [&](GCancellable* c, Pending* p) {
        lib.password_store(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), c, OnReady,
                           p, "key", k.c_str(), nullptr);
      },
      [&](GAsyncResult* result, bool cancelled) {
        GError* e = nullptr;
        const bool stored = lib.password_store_finish(result, &e);
        if (!stored) Fail(error, ErrorText(e, cancelled, timeout));
        if (e) lib.error_free(e);
        return stored;
      });
  Wipe(s);
  return ok;
}

SecretLookup SecretServiceCredentialStore::Load(std::string_view key) {
  const KeyringLibrary& lib = Keyring();
  if (!lib.error.empty()) return Failed(lib.error);
  const SecretSchema schema = SchemaOf(schemaName_);
  const std::string k(key);
  const int timeout = timeoutMs_;
  return RunBounded(
      timeout,
      [&](GCancellable* c, Pending* p) {
        lib.password_lookup(&schema, c, OnReady, p, "key", k.c_str(), nullptr);
      },
      [&](GAsyncResult* result, bool cancelled) {
        GError* e = nullptr;
        gchar* found = lib.password_lookup_finish(result, &e);
        SecretLookup r;
        // Three outcomes: an error, a found text, or neither, which means the key is not stored
        // and leaves r as it was made.
        if (e) {
          r = Failed(ErrorText(e, cancelled, timeout));
          lib.error_free(e);
        } else if (found) {
          r.status = SecretLookup::Status::Found;
          r.secret = found;
        }
        // The text belongs to libsecret and has to go back through its own free function, which
        // also clears it.
        if (found) lib.password_free(found);
        return r;
      });
}

bool SecretServiceCredentialStore::Erase(std::string_view key, std::string* error) {
  const KeyringLibrary& lib = Keyring();
  if (!lib.error.empty()) return Fail(error, lib.error);
  const SecretSchema schema = SchemaOf(schemaName_);
  const std::string k(key);
  const int timeout = timeoutMs_;
  return RunBounded(
      timeout,
      [&](GCancellable* c, Pending* p) {
        lib.password_clear(&schema, c, OnReady, p, "key", k.c_str(), nullptr);
      },
      [&](GAsyncResult* result, bool cancelled) {
        GError* e = nullptr;
        lib.password_clear_finish(result, &e);
        // Clearing what is not there answers false without an error: that is success.
        const bool ok = e == nullptr;
        if (!ok) {
          Fail(error, ErrorText(e, cancelled, timeout));
          lib.error_free(e);
        }
        return ok;
      });
}

// ---- Both ----

ProtectedCredentialStore::ProtectedCredentialStore(std::unique_ptr<CredentialStore> keyring,
                                                   std::unique_ptr<CredentialStore> sealedFile)
    : keyring_(std::move(keyring)), sealed_(std::move(sealedFile)) {}

// Sorts a keyring error into lasting or passing by its text. A lasting one destroys keyring_, so
// callers must test that pointer again before using it. A timeout counts as lasting, so that later
// calls do not each wait out the limit; an error that matches none of the texts leaves the keyring
// in use, and it is asked again next time.
bool ProtectedCredentialStore::KeyringUsable(const std::string& error) {
  // These answers mean there is no Secret Service at all on this bus: not worth asking again.
  const bool absent = error.find("was not provided by any .service files") != std::string::npos ||
                      error.find("Cannot autolaunch D-Bus") != std::string::npos ||
                      error.find("gave no answer within") != std::string::npos ||
                      error.rfind(kNoKeyringLibrary, 0) == 0;
  if (absent) {
    Log::Info(
        Format("No Secret Service answers ({0}); passwords are kept in a sealed file.", error));
    keyring_.reset();
  }
  return keyring_ != nullptr;
}

bool ProtectedCredentialStore::Store(std::string_view key, std::string_view secret,
                                     std::string* error) {
  if (keyring_) {
    std::string why;
    if (keyring_->Store(key, secret, &why)) {
      // No older copy stays in the file.
      std::string ignored;
      if (sealed_) sealed_->Erase(key, &ignored);
      return true;
    }
    if (KeyringUsable(why)) {
      Log::Warning(
          Format("The keyring does not keep the secret ({0}); the sealed file does.", why));
    }
  }
  if (!sealed_) return Fail(error, "no protected store can keep it");
  return sealed_->Store(key, secret, error);
}

SecretLookup ProtectedCredentialStore::Load(std::string_view key) {
  SecretLookup fromKeyring;
  if (keyring_) {
    fromKeyring = keyring_->Load(key);
    if (fromKeyring.found()) return fromKeyring;
    // Called for its effect of dropping an absent keyring; the result is not needed, since
    // keyring_ is tested below.
    if (fromKeyring.status == SecretLookup::Status::Failed) KeyringUsable(fromKeyring.error);
  }
  SecretLookup fromFile = sealed_ ? sealed_->Load(key) : SecretLookup{};
  if (fromFile.found() || fromFile.status == SecretLookup::Status::Failed) return fromFile;
  // The file has nothing for this key. If a keyring that is still in use failed, its error is
  // returned, so that the caller does not take the failure for a password that was never stored;
  // once the keyring is dropped, the file's answer counts alone.
  return keyring_ && fromKeyring.status == SecretLookup::Status::Failed ? fromKeyring : fromFile;
}

bool ProtectedCredentialStore::Erase(std::string_view key, std::string* error) {
  bool ok = true;
  if (keyring_) {
    std::string why;
    // A keyring found to be absent has nothing to erase, so its error does not make the call fail.
    if (!keyring_->Erase(key, &why) && KeyringUsable(why)) ok = Fail(error, why);
  }
  if (sealed_) {
    std::string why;
    // Tried even after the keyring failed, so that one failing store does not keep the other's
    // copy alive; when both fail, error holds the file's reason.
    if (!sealed_->Erase(key, &why)) ok = Fail(error, why);
  }
  return ok;
}

std::unique_ptr<CredentialStore> OpenUserCredentials(std::string_view appFolder) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::unique_ptr<CredentialStore> keyring;
  // Without a session bus address the keyring is not tried. Nothing is contacted here: its library
  // is loaded by the first call to the store.
  if (bus && *bus) {
    keyring =
        std::make_unique<SecretServiceCredentialStore>(std::string(appFolder) + ".Credentials");
  }
  std::unique_ptr<CredentialStore> sealed;
  const std::string sealedPath = UserDataPath(appFolder, "credentials.sealed");
  // Both paths come from the same variables, so when this one is not empty the key path is not
  // either.
  if (!sealedPath.empty()) {
    sealed = std::make_unique<SealedFileCredentialStore>(
        sealedPath, UserDataPath(appFolder, "credentials.key"));
  }
  if (!keyring && !sealed) {
    Log::Warning("No session bus and no data folder: the password is kept for this run only.");
    return std::make_unique<MemoryCredentialStore>();
  }
  return std::make_unique<ProtectedCredentialStore>(std::move(keyring), std::move(sealed));
}

}  // namespace engine::desktop
