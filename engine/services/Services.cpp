// The services object, its defaults, the HTTP request plumbing shared by every client, the test
// doubles and the preference file format.
#include "engine/services/Services.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Overwrites a secret before its memory is given back.
void Wipe(std::string& s) {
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
  void Set(float volume) override { volume_ = ClampVolume(volume); }

 private:
  float volume_ = 1;
};

template <class T, class Default>
void Install(std::unique_ptr<T>& slot, std::unique_ptr<T> service) {
  slot = service ? std::move(service) : std::make_unique<Default>();
}

}  // namespace

// ---- HTTP ----

HttpResponse HttpResponse::Ok(std::string text, long code) {
  HttpResponse r;
  r.text = std::move(text);
  r.responseCode = code;
  return r;
}

HttpResponse HttpResponse::NetworkFailure(std::string error) {
  HttpResponse r;
  r.networkError = true;
  r.error = std::move(error);
  return r;
}

HttpResponse HttpResponse::HttpFailure(long code, std::string text) {
  HttpResponse r;
  r.httpError = true;
  r.responseCode = code;
  r.text = std::move(text);
  return r;
}

HttpExchange::HttpExchange(HttpRequest request, HttpClient* client)
    : request_(std::move(request)), client_(client) {}

void HttpExchange::Finish(HttpResponse response) {
  if (state_ != State::InFlight || !client_) return;
  response_ = std::move(response);
  state_ = State::Finished;
  client_->Finished(*this);
}

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<HttpExchange> exchange)
    : exchange_(std::move(exchange)) {}

HttpRequestHandle& HttpRequestHandle::operator=(HttpRequestHandle&& other) noexcept {
  if (this != &other) {
    Release();
    exchange_ = std::move(other.exchange_);
  }
  return *this;
}

bool HttpRequestHandle::IsDone() const {
  return !exchange_ || exchange_->state_ == HttpExchange::State::Delivered;
}

const HttpResponse& HttpRequestHandle::response() const {
  static const HttpResponse none = HttpResponse::NetworkFailure("no request");
  static const HttpResponse pending;
  if (!exchange_) return none;
  return IsDone() ? exchange_->response_ : pending;
}

void HttpRequestHandle::Release() {
  if (!exchange_) return;
  std::shared_ptr<HttpExchange> exchange = std::move(exchange_);
  const auto state = exchange->state_;
  if (state == HttpExchange::State::InFlight || state == HttpExchange::State::Finished) {
    exchange->state_ = HttpExchange::State::Cancelled;
    if (exchange->client_) exchange->client_->Cancelled(*exchange);
  }
}

Completion& HttpRequestHandle::completion() {
  if (exchange_) return exchange_->completion_;
  // Awaiting an empty handle resumes at the next frame with its "no request" answer.
  static Completion done;
  done.MarkDone();
  return done;
}

HttpResponse HttpRequestHandle::TakeResult() {
  if (exchange_ && IsDone()) return std::move(exchange_->response_);
  return response();
}

HttpClient::~HttpClient() {
  // The derived client has already dropped its transfers; what is left can never be answered.
  std::vector<std::shared_ptr<HttpExchange>> left = std::move(live_);
  finished_.clear();
  for (const auto& e : left) {
    e->response_ = HttpResponse::NetworkFailure("the HTTP client was shut down");
    e->state_ = HttpExchange::State::Delivered;
    e->client_ = nullptr;
    e->completion_.MarkDone();
  }
}

HttpRequestHandle HttpClient::Post(HttpRequest request) {
  auto exchange = std::make_shared<HttpExchange>(std::move(request), this);
  live_.push_back(exchange);
  Begin(exchange);
  return HttpRequestHandle(std::move(exchange));
}

void HttpClient::Poll() {
  Update();
  // Answers finished while these are delivered wait for the next poll.
  std::vector<HttpExchange*> batch = std::move(finished_);
  finished_.clear();
  for (HttpExchange* e : batch) {
    auto it = std::find_if(live_.begin(), live_.end(),
                           [e](const std::shared_ptr<HttpExchange>& p) { return p.get() == e; });
    if (it == live_.end()) continue;  // cancelled meanwhile
    std::shared_ptr<HttpExchange> exchange = std::move(*it);
    live_.erase(it);
    exchange->state_ = HttpExchange::State::Delivered;
    exchange->client_ = nullptr;
    exchange->completion_.MarkDone();
  }
}

int HttpClient::inFlight() const { return static_cast<int>(live_.size()); }

void HttpClient::Finished(HttpExchange& exchange) { finished_.push_back(&exchange); }

void HttpClient::Cancelled(HttpExchange& exchange) {
  std::erase(finished_, &exchange);
  auto it = std::find_if(live_.begin(), live_.end(),
                         [&exchange](const auto& p) { return p.get() == &exchange; });
  if (it == live_.end()) return;
  // Kept alive through the backend's call even when the list held the last reference.
  std::shared_ptr<HttpExchange> keep = std::move(*it);
  live_.erase(it);
  exchange.client_ = nullptr;
  Cancel(exchange);
}

void ScriptedHttpClient::Script(std::string url, HttpResponse response, int polls) {
  scripts_.push_back({std::move(url), std::move(response), std::max(polls, 1)});
  Match();
}

int ScriptedHttpClient::cancelled() const {
  return static_cast<int>(std::count_if(
      sent_.begin(), sent_.end(), [](const Sent& s) { return s.state == Sent::State::Cancelled; }));
}

void ScriptedHttpClient::Begin(const std::shared_ptr<HttpExchange>& exchange) {
  sent_.push_back({exchange->request(), Sent::State::Waiting});
  waiting_.push_back({exchange, sent_.size() - 1, std::nullopt});
  Match();
}

void ScriptedHttpClient::Cancel(HttpExchange& exchange) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(),
                         [&exchange](const Waiting& w) { return w.exchange.get() == &exchange; });
  if (it == waiting_.end()) return;
  sent_[it->sentIndex].state = Sent::State::Cancelled;
  waiting_.erase(it);
}

void ScriptedHttpClient::Match() {
  for (Waiting& w : waiting_) {
    if (w.answer) continue;
    auto script = std::find_if(scripts_.begin(), scripts_.end(), [&w](const Scripted& s) {
      return s.url.empty() || s.url == w.exchange->request().url;
    });
    if (script == scripts_.end()) continue;
    w.answer = std::move(*script);
    scripts_.erase(script);
  }
}

void ScriptedHttpClient::Update() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->answer && --it->answer->polls <= 0) {
      sent_[it->sentIndex].state = Sent::State::Answered;
      std::shared_ptr<HttpExchange> exchange = std::move(it->exchange);
      HttpResponse response = std::move(it->answer->response);
      it = waiting_.erase(it);
      exchange->Finish(std::move(response));
    } else {
      ++it;
    }
  }
}

// ---- Preferences ----

std::optional<std::string> MemoryPreferenceStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPreferenceStore::Set(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryPreferenceStore::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

bool MemoryPreferenceStore::Flush(std::string*) {
  ++flushes_;
  return true;
}

std::string EncodePreferences(const PreferenceMap& values) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) j[key] = value;
  // Text that is not UTF-8 cannot be JSON: its broken bytes are written as U+FFFD.
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool DecodePreferences(std::string_view text, PreferenceMap& out, std::string* error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    SetError(error, "it is not JSON");
    return false;
  }
  if (!j.is_object()) {
    SetError(error, "it is not a JSON object of texts");
    return false;
  }
  PreferenceMap values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_string()) {
      SetError(error, Format("the value of \"{0}\" is not a text", it.key()));
      return false;
    }
    values.emplace(it.key(), it.value().get<std::string>());
  }
  out = std::move(values);
  return true;
}

// ---- Credentials ----

MemoryCredentialStore::~MemoryCredentialStore() {
  for (auto& [key, secret] : secrets_) Wipe(secret);
}

bool MemoryCredentialStore::Store(std::string_view key, std::string_view secret, std::string*) {
  auto it = secrets_.find(key);
  if (it != secrets_.end()) {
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
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (!web || !clean) {
    SetError(error, "only http and https addresses without spaces are opened");
    return false;
  }
  return OpenChecked(std::string(url), error);
}

// ---- Web container ----

bool DeliverPageCall(World& world, const PageCall& call) {
  SceneObject* target = nullptr;
  for (const auto& o : world.objects()) {
    if (!o->destroyPending() && o->activeInHierarchy() && o->name() == call.object) {
      target = o.get();
      break;
    }
  }
  if (!target) {
    Log::Warning(Format("The page called {0} on '{1}', but no active scene object has that name.",
                        call.operation, call.object));
    return false;
  }
  // Collected first: an operation may add components to the object or destroy it.
  std::vector<Ref<Component>> receivers;
  for (const auto& c : target->components()) {
    if (!c->destroyPending() && c->type() && c->type()->FindOperation(call.operation)) {
      receivers.emplace_back(c.get());
    }
  }
  if (receivers.empty()) {
    Log::Warning(Format("The page called {0} on '{1}', which has no such operation.",
                        call.operation, call.object));
    return false;
  }
  const OpArg arg = call.argument ? OpArg::String(*call.argument) : OpArg::None();
  for (const Ref<Component>& r : receivers) {
    if (Component* c = r.get()) c->CallOperation(call.operation, arg);
  }
  return true;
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
  Install<HttpClient, NoHttpClient>(http_, std::move(s));
}
void Services::SetPreferences(std::unique_ptr<PreferenceStore> s) {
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

void Services::ReceivePageCall(PageCall call) { pageCalls_.push_back(std::move(call)); }

void Services::SetPageCallReceiver(std::function<void(const PageCall&)> receiver) {
  pageCallReceiver_ = std::move(receiver);
}

void Services::Poll() {
  http_->Poll();
  // Calls the page makes while these are delivered wait for the next poll.
  std::vector<PageCall> calls = std::move(pageCalls_);
  pageCalls_.clear();
  for (const PageCall& call : calls) {
    if (pageCallReceiver_) {
      pageCallReceiver_(call);
    } else {
      Log::Warning(Format("The page called {0} on '{1}', but nothing receives page calls.",
                          call.operation, call.object));
    }
  }
}

}  // namespace engine
