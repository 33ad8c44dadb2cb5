// The platform's services, owned by the engine (Engine::services()): application control, an HTTP
// client, a key-value preference store, a protected credential store, an analytics sink, opening
// an address in the browser, the web container bridge and the listener's master volume.
//
// Each service is a small interface. A Services object starts with a safe default for every one
// (below); a backend or the program installs its real ones with the Set... calls, and the
// system reaches them through Engine::Current().services(). Test doubles (a scripted HTTP client,
// a recording analytics sink, in-memory stores) are here too, for the tests of any layer.
//
// Contents
//   Application control .... AppActivity, AppControl
//   HTTP ................... HttpRequest, HttpResponse, HttpExchange, HttpRequestHandle,
//   HttpClient,
//                            ScriptedHttpClient
//   Preferences ............ PreferenceStore, MemoryPreferenceStore, the preference file format
//   Credentials ............ CredentialStore, SecretLookup, MemoryCredentialStore
//   Analytics .............. AnalyticsSink, RecordingAnalytics
//   Browser ................ BrowserOpener
//   Web container .......... WebContainer, PageCall, DeliverPageCall
//   Volume ................. ListenerVolume
//   Services ............... the object that holds one of each
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

class World;

// ---- Application control --------------------------------------------------------------------

// The platform's handle on the running application (on a phone: its current activity).
class AppActivity {
 public:
  virtual ~AppActivity() = default;
  // Moves the whole task to the background; the application keeps running.
  virtual bool MoveTaskToBack(bool nonRoot, std::string* error) = 0;
};

class AppControl {
 public:
  virtual ~AppControl() = default;
  // The current activity, released by the caller after use; null when the platform has none,
  // with the reason in *error. Default: none, "no application bridge on this platform".
  virtual std::unique_ptr<AppActivity> CurrentActivity(std::string* error) = 0;
};

// ---- HTTP -----------------------------------------------------------------------------------

// A POST of a raw body with one header (e.g. "Content-Type" "application/json"). The client adds
// nothing else of its own: no other header, no time-out, no retry.
struct HttpRequest {
  std::string url;
  std::string body;
  std::string headerName;  // "" for no header
  std::string headerValue;
};

struct HttpResponse {
  std::string text;           // the answer's body, also with an error status
  bool networkError = false;  // no answer could be obtained (refused, unknown host, TLS, cut)
  bool httpError = false;     // the server answered with a status of 400 or above
  long responseCode = 0;      // the HTTP status; 0 when there was no answer
  std::string error;          // the client's description of what failed; "" when nothing did

  static HttpResponse Ok(std::string text, long code = 200);
  static HttpResponse NetworkFailure(std::string error);
  // An answer with an error status (400 and above), with its body.
  static HttpResponse HttpFailure(long code, std::string text = {});
};

class HttpClient;

// One request from its start to its answer, shared by the caller's handle and the client that
// carries it. Backends read the request, and give the answer once with Finish (at any time: inside
// Begin, during Update or in a callback between frames); the caller sees it at the next poll.
class HttpExchange final {
 public:
  HttpExchange(HttpRequest request, HttpClient* client);
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  const HttpRequest& request() const { return request_; }
  // The caller let go before the answer: the backend drops the transfer and answers nothing.
  bool cancelled() const { return state_ == State::Cancelled; }
  // Gives the answer; later calls, and calls after a cancel, do nothing.
  void Finish(HttpResponse response);

 private:
  friend class HttpClient;
  friend class HttpRequestHandle;
  enum class State { InFlight, Finished, Delivered, Cancelled };
  HttpRequest request_;
  HttpClient* client_;  // none once the client is gone
  State state_ = State::InFlight;
  HttpResponse response_;
  Completion completion_;
};

// The caller's side of a request: move-only, and the request lives as long as it does. Destroying
// it (or Release) before the answer cancels the request; after the answer it frees the answer.
// A routine awaits it for the answer, and cancels the request by ending while it waits:
//   HttpResponse answer = co_await services.http().Post(request);
class HttpRequestHandle final {
 public:
  HttpRequestHandle() = default;
  explicit HttpRequestHandle(std::shared_ptr<HttpExchange> exchange);
  HttpRequestHandle(HttpRequestHandle&& other) noexcept = default;
  HttpRequestHandle& operator=(HttpRequestHandle&& other) noexcept;
  HttpRequestHandle(const HttpRequestHandle&) = delete;
  HttpRequestHandle& operator=(const HttpRequestHandle&) = delete;
  ~HttpRequestHandle() { Release(); }

  // Holds a request (not empty, not released).
  explicit operator bool() const { return exchange_ != nullptr; }
  // The answer has been delivered (by a poll). An empty handle counts as done.
  bool IsDone() const;
  // The answer once done; an empty answer before (and a network error for an empty handle).
  const HttpResponse& response() const;
  void Release();

  // For WaitFor and co_await: done when the answer is delivered.
  Completion& completion();
  // The answer, moved out (what co_await gives).
  HttpResponse TakeResult();

 private:
  std::shared_ptr<HttpExchange> exchange_;
};

// The client of a platform (libcurl, the browser's fetch, a script for tests). Requests start with
// Post; answers reach their callers only in Poll, which the engine calls once per frame before
// routines resume, so an answer never arrives inside the call that started the request and a
// routine waiting for it resumes in the frame the answer was delivered. Answers are delivered in
// the order they were finished.
class HttpClient {
 public:
  HttpClient() = default;
  // Requests still waiting are answered with a network error "the HTTP client was shut down".
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpRequestHandle Post(HttpRequest request);
  // Lets the backend move its transfers on (Update), then delivers the answers finished so far.
  void Poll();
  // Requests started and neither delivered nor cancelled.
  int inFlight() const;

 protected:
  // Starts carrying the request; the backend keeps the exchange until it finishes or is
  // cancelled.
  virtual void Begin(const std::shared_ptr<HttpExchange>& exchange) = 0;
  // The caller let go before the answer: stop the transfer.
  virtual void Cancel(HttpExchange& exchange) = 0;
  // Once per poll, before answers are delivered.
  virtual void Update() {}

 private:
  friend class HttpExchange;
  friend class HttpRequestHandle;
  void Finished(HttpExchange& exchange);
  void Cancelled(HttpExchange& exchange);
  std::vector<std::shared_ptr<HttpExchange>> live_;  // not yet delivered nor cancelled
  std::vector<HttpExchange*> finished_;              // finished, to deliver at the next poll
};

// A client for tests: every request waits until a scripted answer for its address comes due.
class ScriptedHttpClient final : public HttpClient {
 public:
  struct Sent {
    HttpRequest request;
    enum class State { Waiting, Answered, Cancelled } state = State::Waiting;
  };
  // The answer to the next request to `url` ("" for any address) that has none, delivered by the
  // poll `polls` polls after both the request and this script exist (at least 1). Scripts are
  // used in the order they were given.
  void Script(std::string url, HttpResponse response, int polls = 1);
  // Every request in the order it was sent.
  const std::vector<Sent>& sent() const { return sent_; }
  int cancelled() const;

 protected:
  void Begin(const std::shared_ptr<HttpExchange>& exchange) override;
  void Cancel(HttpExchange& exchange) override;
  void Update() override;

 private:
  struct Scripted {
    std::string url;
    HttpResponse response;
    int polls;
  };
  struct Waiting {
    std::shared_ptr<HttpExchange> exchange;
    std::size_t sentIndex;
    std::optional<Scripted> answer;
  };
  void Match();
  std::vector<Sent> sent_;
  std::vector<Scripted> scripts_;
  std::vector<Waiting> waiting_;
};

// ---- Preferences ----------------------------------------------------------------------------

// Text values under text keys, kept between runs once flushed.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::optional<std::string> Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, std::string value) = 0;
  virtual void Erase(std::string_view key) = 0;
  // Writes the values to permanent storage now. False with the reason when that failed; what was
  // stored before stays then, and the values stay in memory for the next try.
  virtual bool Flush(std::string* error) = 0;
};

using PreferenceMap = std::map<std::string, std::string, std::less<>>;

// The values in memory only: the default where the platform keeps nothing, and for tests.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<std::string> Get(std::string_view key) const override;
  void Set(std::string_view key, std::string value) override;
  void Erase(std::string_view key) override;
  bool Flush(std::string* error) override;
  int flushes() const { return flushes_; }
  const PreferenceMap& values() const { return values_; }

 private:
  PreferenceMap values_;
  int flushes_ = 0;
};

// The preference file (shared by the stores that keep one text): a JSON object of text members.
std::string EncodePreferences(const PreferenceMap& values);
// False with the reason when the text is not that (not JSON, not an object, a value that is not
// text); `out` is unchanged then.
bool DecodePreferences(std::string_view text, PreferenceMap& out, std::string* error);

// ---- Credentials ----------------------------------------------------------------------------

struct SecretLookup {
  enum class Status { Found, Missing, Failed };
  Status status = Status::Missing;
  std::string secret;  // when Found
  std::string error;   // when Failed
  bool found() const { return status == Status::Found; }
};

// Secrets (a password) under keys, protected at rest by the platform (the system's key store, or
// a file sealed with a key only this user can read). Never logged, never in the preference store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Keeps `secret` under `key` on permanent storage before it returns.
  virtual bool Store(std::string_view key, std::string_view secret, std::string* error) = 0;
  virtual SecretLookup Load(std::string_view key) = 0;
  // Removing a key that holds nothing succeeds.
  virtual bool Erase(std::string_view key, std::string* error) = 0;
};

// Secrets kept for this run only, so nothing is ever at rest: the default until a platform
// installs its protected store, and for tests.
class MemoryCredentialStore final : public CredentialStore {
 public:
  ~MemoryCredentialStore() override;
  bool Store(std::string_view key, std::string_view secret, std::string* error) override;
  SecretLookup Load(std::string_view key) override;
  bool Erase(std::string_view key, std::string* error) override;

 private:
  PreferenceMap secrets_;
};

// ---- Analytics ------------------------------------------------------------------------------

using AnalyticsParameters = std::map<std::string, std::string>;

// Custom events with a name and text parameters. Taking an event never fails the caller: one the
// service refuses (off, not ready, over its limits) is lost. Default: every event is dropped.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Send(std::string_view name, const AnalyticsParameters& parameters) = 0;
};

// Keeps every event, for tests.
class RecordingAnalytics final : public AnalyticsSink {
 public:
  struct Event {
    std::string name;
    AnalyticsParameters parameters;
  };
  void Send(std::string_view name, const AnalyticsParameters& parameters) override;
  const std::vector<Event>& events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

// ---- Browser --------------------------------------------------------------------------------

// Opens an address in the device's browser. Only absolute http and https addresses without
// spaces or control characters are handed to the platform: anything else (a local file, a
// script, an option for the opener) is refused. Default: nothing opens, and the log says so.
class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // False with the reason when the address was refused or the platform could not open it. On
  // some platforms success only means the request was handed on.
  bool Open(std::string_view url, std::string* error);

 protected:
  virtual bool OpenChecked(const std::string& url, std::string* error) = 0;
};

// ---- Web container --------------------------------------------------------------------------

// The web page that hosts the browser build. Calls to the page return text; calls from the page
// name a scene object and an operation, and reach the scene through Services::ReceivePageCall.
// Default (every build but the browser's): no page, every call answers "".
class WebContainer {
 public:
  virtual ~WebContainer() = default;
  // Whether a page hosts the program.
  virtual bool present() const = 0;
  // Calls the page's function `function` with `argument` ("" for none); its answer as text, ""
  // when it gives none.
  virtual std::string CallPage(std::string_view function, std::string_view argument) = 0;
};

// A call from the page: an operation by name on the scene object of that name.
struct PageCall {
  std::string object;
  std::string operation;
  std::optional<std::string> argument;  // a text argument, or none
};

// Calls the operation on every component of the first active object of that name that has it,
// with the text argument (or none). False, logged as a warning, when there is no such object or
// none of its components has the operation.
bool DeliverPageCall(World& world, const PageCall& call);

// ---- Volume ---------------------------------------------------------------------------------

// The listener's master volume, 0 to 1, over every sound. Default: a value that drives nothing
// (the engine installs one that drives its audio device).
class ListenerVolume {
 public:
  virtual ~ListenerVolume() = default;
  virtual float Get() const = 0;
  virtual void Set(float volume) = 0;
};

// ---- Services -------------------------------------------------------------------------------

class Services final {
 public:
  // Every service starts as its default.
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  AppControl& appControl() { return *appControl_; }
  HttpClient& http() { return *http_; }
  PreferenceStore& preferences() { return *preferences_; }
  CredentialStore& credentials() { return *credentials_; }
  AnalyticsSink& analytics() { return *analytics_; }
  BrowserOpener& browser() { return *browser_; }
  WebContainer& webContainer() { return *webContainer_; }
  ListenerVolume& volume() { return *volume_; }

  // Installs a service; null puts the default back. Replacing the HTTP client answers its
  // waiting requests with a network error; replacing the preference store drops the old one
  // (a file store writes its unflushed values then).
  void SetAppControl(std::unique_ptr<AppControl> service);
  void SetHttpClient(std::unique_ptr<HttpClient> service);
  void SetPreferences(std::unique_ptr<PreferenceStore> service);
  void SetCredentials(std::unique_ptr<CredentialStore> service);
  void SetAnalytics(std::unique_ptr<AnalyticsSink> service);
  void SetBrowser(std::unique_ptr<BrowserOpener> service);
  void SetWebContainer(std::unique_ptr<WebContainer> service);
  void SetVolume(std::unique_ptr<ListenerVolume> service);

  // A call from the page, taken between frames; it reaches the scene at the next Poll.
  void ReceivePageCall(PageCall call);
  // Where page calls go (the engine gives its world); without one they are logged and dropped.
  void SetPageCallReceiver(std::function<void(const PageCall&)> receiver);

  // Once per frame, before routines resume: the HTTP client's answers, then the page's calls in
  // the order they came.
  void Poll();

 private:
  std::unique_ptr<AppControl> appControl_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<PreferenceStore> preferences_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<AnalyticsSink> analytics_;
  std::unique_ptr<BrowserOpener> browser_;
  std::unique_ptr<WebContainer> webContainer_;
  std::unique_ptr<ListenerVolume> volume_;
  std::vector<PageCall> pageCalls_;
  std::function<void(const PageCall&)> pageCallReceiver_;
};

}  // namespace engine
