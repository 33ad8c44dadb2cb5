// The services object, its defaults, the in-memory credential store, the recording analytics
// sink and the browser's address check.
#include "engine/services/Services.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Holds the platform services behind one object in which every slot is filled from the start, so
// callers need no null checks. The defaults either report that the platform lacks the service, do
// nothing, or work in memory alone. Each setter hands its service to Install, which puts the
// default back when given null. Poll is the regular entry point: it drives the HTTP client, then
// delivers the page calls queued by ReceivePageCall.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& s) {
  // Writing through volatile keeps the compiler from dropping the zeroing as dead stores, since
  // the text is cleared right after.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// ---- Defaults ----

class NoAppControl final : public AppControl {
 public:
  std::unique_ptr<AppActivity> CurrentActivity(std::string* error) override {
    SetError(error, "no application bridge on this platform");
    return nullptr;
  }
};

class NoHttpClient final : public HttpClient {
 protected:
  void Begin(const std::shared_ptr<HttpExchange>& exchange) override {
    // Finishes within Post, yet the caller sees the failure only after the next Poll, just as with
    // a real client.
    exchange->Finish(HttpResponse::NetworkFailure("no HTTP client on this platform"));
  }
  void Cancel(HttpExchange&) override {}
};

class NoAnalytics final : public AnalyticsSink {
 public:
  void Send(std::string_view, const AnalyticsParameters&) override {}
};

class NoBrowser final : public BrowserOpener {
 protected:
  bool OpenChecked(const std::string& url, std::string* error) override {
    // Logged as well as returned, so the address can be read even when the caller passes no error
    // string.
    Log::Info(Format("There is no browser on this platform; {0} is not opened.", url));
    SetError(error, "no browser on this platform");
    return false;
  }
};

class NoWebContainer final : public WebContainer {
 public:
  bool present() const override { return false; }
  std::string CallPage(std::string_view, std::string_view) override { return {}; }
};

// The same rule as the audio devices: clamped to [0, 1], NaN counts as 0.
float ClampVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

class StoredVolume final : public ListenerVolume {
 public:
  float Get() const override { return volume_; }
  // Set(1.5) stores 1, Set(-2) and NaN store 0, and Get returns the stored value rather than the
  // one asked for.
  void Set(float volume) override { volume_ = ClampVolume(volume); }

 private:
  float volume_ = 1;
};

template <class T, class Default>
void Install(std::unique_ptr<T>& slot, std::unique_ptr<T> service) {
  // The service held before is destroyed by this assignment, and nothing is carried over from it
  // to the new one.
  slot = service ? std::move(service) : std::make_unique<Default>();
}

}  // namespace

// ---- Credentials ----

MemoryCredentialStore::~MemoryCredentialStore() {
  for (auto& [key, secret] : secrets_) Wipe(secret);
}

bool MemoryCredentialStore::Store(std::string_view key, std::string_view secret, std::string*) {
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
    // Wiped before the assign, because a longer secret may make the string move to new memory and
    // give the old buffer back with its contents.
    Wipe(it->second);
    it->second.assign(secret);
  } else {
    secrets_.emplace(std::string(key), std::string(secret));
  }
  return true;
}

SecretLookup MemoryCredentialStore::Load(std::string_view key) {
  SecretLookup r;
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
    r.status = SecretLookup::Status::Found;
    // The caller gets its own copy, which the wiping here does not reach. For an unknown key the
    // result goes back as it was constructed.
    r.secret = it->second;
  }
  return r;
}

bool MemoryCredentialStore::Erase(std::string_view key, std::string*) {
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
    Wipe(it->second);
    secrets_.erase(it);
  }
  // Erasing a key that is not there counts as success too.
  return true;
}

// ---- Analytics ----

void RecordingAnalytics::Send(std::string_view name, const AnalyticsParameters& parameters) {
  events_.push_back({std::string(name), parameters});
}

// ---- Browser ----

bool BrowserOpener::Open(std::string_view url, std::string* error) {
  auto startsWith = [url](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  const bool web = startsWith("https://") || startsWith("http://");
  const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20. The cast
    // lets UTF-8 text through while spaces, control characters and DEL are refused.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (!web || !clean) {
    SetError(error, "only http and https addresses without spaces are opened");
    return false;
  }
  // Derived openers implement only this step, so they receive just the addresses that passed, with
  // their letter case unchanged.
  return OpenChecked(std::string(url), error);
}

// ---- Services ----

Services::Services()
    : appControl_(std::make_unique<NoAppControl>()),
      http_(std::make_unique<NoHttpClient>()),
      preferences_(std::make_unique<MemoryPreferenceStore>()),
      credentials_(std::make_unique<MemoryCredentialStore>()),
      analytics_(std::make_unique<NoAnalytics>()),
      browser_(std::make_unique<NoBrowser>()),
      webContainer_(std::make_unique<NoWebContainer>()),
      volume_(std::make_unique<StoredVolume>()) {}

Services::~Services() = default;

void Services::SetAppControl(std::unique_ptr<AppControl> s) {
  Install<AppControl, NoAppControl>(appControl_, std::move(s));
}
void Services::SetHttpClient(std::unique_ptr<HttpClient> s) {
  // Destroying the old client answers its undelivered requests with a network failure, so their
  // handles do not wait forever.
  Install<HttpClient, NoHttpClient>(http_, std::move(s));
}
void Services::SetPreferences(std::unique_ptr<PreferenceStore> s) {
  // Values set in the old store are not copied, so a store that should be in use from the start is
  // installed before anything is set.
  Install<PreferenceStore, MemoryPreferenceStore>(preferences_, std::move(s));
}
void Services::SetCredentials(std::unique_ptr<CredentialStore> s) {
  Install<CredentialStore, MemoryCredentialStore>(credentials_, std::move(s));
}
void Services::SetAnalytics(std::unique_ptr<AnalyticsSink> s) {
  Install<AnalyticsSink, NoAnalytics>(analytics_, std::move(s));
}
void Services::SetBrowser(std::unique_ptr<BrowserOpener> s) {
  Install<BrowserOpener, NoBrowser>(browser_, std::move(s));
}
void Services::SetWebContainer(std::unique_ptr<WebContainer> s) {
  Install<WebContainer, NoWebContainer>(webContainer_, std::move(s));
}
void Services::SetVolume(std::unique_ptr<ListenerVolume> s) {
  Install<ListenerVolume, StoredVolume>(volume_, std::move(s));
}

// Only queued: the receiver runs from Poll and not inside the page's own call.
void Services::ReceivePageCall(PageCall call) { pageCalls_.push_back(std::move(call)); }

void Services::SetPageCallReceiver(std::function<void(const PageCall&)> receiver) {
  pageCallReceiver_ = std::move(receiver);
}

void Services::Poll() {
  // Comes first, so a page call queued while answers are delivered still goes out in this poll.
  http_->Poll();
  // Calls the page makes while these are delivered wait for the next poll.
  std::vector<PageCall> calls = std::move(pageCalls_);
  pageCalls_.clear();
  for (const PageCall& call : calls) {
    // Checked for each call, as a receiver may replace itself while the batch runs. Without one
    // the call is logged and dropped, not kept for a receiver set later.
    if (pageCallReceiver_) {
      pageCallReceiver_(call);
    } else {
      Log::Warning(Format("The page called {0} on '{1}', but nothing receives page calls.",
                          call.operation, call.object));
    }
  }
}

}  // namespace engine
