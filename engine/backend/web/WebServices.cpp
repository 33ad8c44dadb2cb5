// The browser's services: the Fetch client, the local-storage preferences, the page bridge.
#include "engine/backend/web/WebServices.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/Log.h"

// clang-format off
// Whether the page can make a request to this address: the request object refuses one it cannot
// parse (relative and scheme-relative addresses count against the page's own address).
EM_JS(int, pairs_js_address_ok, (const char* url), {
  try {
    new URL(UTF8ToString(url), typeof document != 'undefined' ? document.baseURI : undefined);
    return 1;
  } catch (e) {
    return 0;
  }
});

// localStorage.getItem: *state 0 when the item is missing, 1 with its text, 2 with the reason
// the browser refused (storage switched off, a sandboxed page).
EM_JS(char*, pairs_js_storage_get, (const char* key, int* state), {
  var copy = function(s) {
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(s, p, n);
    return p;
  };
  try {
    var value = window.localStorage.getItem(UTF8ToString(key));
    HEAP32[state >> 2] = value === null ? 0 : 1;
    return value === null ? 0 : copy(value);
  } catch (e) {
    HEAP32[state >> 2] = 2;
    return copy(String(e && e.name ? e.name + ': ' + e.message : e));
  }
});

// localStorage.setItem: null when stored, else the reason (full, switched off).
EM_JS(char*, pairs_js_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 0;
  } catch (e) {
    var s = String(e && e.name ? e.name + ': ' + e.message : e);
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(s, p, n);
    return p;
  }
});

EM_JS(int, pairs_js_has_window, (), { return typeof window != 'undefined'; });

// Calls window[name] (a dotted name would not survive the minifier, and a page function is a
// global one anyway) with the text argument when hasArgument. *state: 0 answered, 1 the page has
// no such function, 2 it threw (the console has its error).
EM_JS(char*, pairs_js_call_page, (const char* name, const char* argument, int hasArgument,
                                  int* state), {
  var fn = UTF8ToString(name);
  var f = typeof window != 'undefined' ? window[fn] : undefined;
  if (typeof f != 'function') {
    HEAP32[state >> 2] = 1;
    return 0;
  }
  var answer;
  try {
    answer = hasArgument ? f(UTF8ToString(argument)) : f();
  } catch (e) {
    console.error(e);
    HEAP32[state >> 2] = 2;
    return 0;
  }
  HEAP32[state >> 2] = 0;
  if (answer === undefined || answer === null) return 0;
  var s = String(answer);
  var n = lengthBytesUTF8(s) + 1;
  var p = _malloc(n);
  if (p) stringToUTF8(s, p, n);
  return p;
});
// clang-format on

namespace engine::web {

namespace {

bool gPageWork = false;

// Texts made by the page's script for the program: a malloc'd UTF-8 copy, or null. Taken over
// here so they are freed however the caller leaves.
std::string TakePageText(char* text) {
  if (!text) return {};
  std::string copy(text);
  std::free(text);
  return copy;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A header name is a token; a value holds no line break or NUL. The page's request object throws
// on anything else, which would stop the program.
bool HeaderAcceptable(const std::string& name, const std::string& value) {
  if (name.empty()) return value.empty();
  static constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
  for (char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && kTokenPunctuation.find(c) == std::string_view::npos) return false;
  }
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

// ---- FetchHttpClient ----

struct FetchHttpClient::Transfer {
  std::shared_ptr<HttpExchange> exchange;
  FetchHttpClient* client;  // none once abandoned (the caller let go, or the client went)
  std::string headerName, headerValue;
  const char* headers[3];

  // The browser's answer, success and failure alike: the transfer ends here and only here.
  static void Done(emscripten_fetch_t* fetch) {
    std::unique_ptr<Transfer> t(static_cast<Transfer*>(fetch->userData));
    if (t->client) {
      gPageWork = true;
      auto& live = t->client->transfers_;
      live.erase(std::remove(live.begin(), live.end(), t.get()), live.end());
      t->exchange->Finish(ResponseOf(*fetch));
    }
    emscripten_fetch_close(fetch);
  }

  static HttpResponse ResponseOf(const emscripten_fetch_t& fetch) {
    const long status = fetch.status;
    if (status == 0) {
      return HttpResponse::NetworkFailure("no answer came (refused, blocked or offline)");
    }
    std::string body;
    if (fetch.data && fetch.numBytes > 0) {
      body.assign(fetch.data, static_cast<std::size_t>(fetch.numBytes));
    }
    if (status >= 400) {
      HttpResponse r = HttpResponse::HttpFailure(status, std::move(body));
      r.error = Format("HTTP {0}", status);
      if (fetch.statusText[0]) r.error += std::string(" ") + fetch.statusText;
      return r;
    }
    return HttpResponse::Ok(std::move(body), status);
  }
};

FetchHttpClient::~FetchHttpClient() {
  for (Transfer* t : transfers_) t->client = nullptr;
}

void FetchHttpClient::Begin(const std::shared_ptr<HttpExchange>& exchange) {
  const HttpRequest& request = exchange->request();
  if (!pairs_js_address_ok(request.url.c_str())) {
    exchange->Finish(HttpResponse::NetworkFailure("the address is not one the page can reach"));
    return;
  }
  if (!HeaderAcceptable(request.headerName, request.headerValue)) {
    exchange->Finish(HttpResponse::NetworkFailure("the request header is not valid"));
    return;
  }
  auto t = std::make_unique<Transfer>();
  t->exchange = exchange;
  t->client = this;
  t->headerName = request.headerName;
  t->headerValue = request.headerValue;
  t->headers[0] = t->headerName.empty() ? nullptr : t->headerName.c_str();
  t->headers[1] = t->headerName.empty() ? nullptr : t->headerValue.c_str();
  t->headers[2] = nullptr;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  // In memory, never from or into the browser's database; the body is read on error statuses too.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.requestHeaders = t->headers;
  attr.requestData = request.body.data();
  attr.requestDataSize = request.body.size();
  attr.onsuccess = &Transfer::Done;
  attr.onerror = &Transfer::Done;
  // Owned by the browser's callback from here on. Registered first: a failure the browser
  // reports at once runs the callback inside the call.
  Transfer* transfer = t.release();
  attr.userData = transfer;
  transfers_.push_back(transfer);
  // The browser copies the address, headers and body before the call returns. What the call
  // returns may already be closed by then, so it is not kept; none means it never started.
  if (!emscripten_fetch(&attr, request.url.c_str())) {
    transfers_.erase(std::remove(transfers_.begin(), transfers_.end(), transfer), transfers_.end());
    delete transfer;
    exchange->Finish(HttpResponse::NetworkFailure("the browser could not start the request"));
  }
}

void FetchHttpClient::Cancel(HttpExchange& exchange) {
  // Closing a running transfer would let the browser write into freed memory later: it is only
  // marked, and its callback frees it.
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&exchange](Transfer* t) { return t->exchange.get() == &exchange; });
  if (it == transfers_.end()) return;
  (*it)->client = nullptr;
  transfers_.erase(it);
}

// ---- LocalStoragePreferences ----

namespace {

// The stores alive now (a replaced store lives on for a moment beside its successor). The page
// has one listener of each kind, so one listener flushes them all.
std::vector<LocalStoragePreferences*>& LiveStores() {
  static std::vector<LocalStoragePreferences*> stores;
  return stores;
}

// Flushes the stores when the page is hidden: the last moment a closing tab is sure to give.
EM_BOOL FlushWhenHidden(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (!e->hidden) return EM_FALSE;
  for (LocalStoragePreferences* store : LiveStores()) {
    std::string error;
    if (!store->Flush(&error)) {
      Log::Warning(Format("The preferences could not be kept in the page's storage ({0}).", error));
    }
  }
  return EM_FALSE;
}

}  // namespace

LocalStoragePreferences::LocalStoragePreferences() {
  int state = 0;
  std::string text = TakePageText(pairs_js_storage_get(kPreferenceItem, &state));
  if (state == 2) {
    Log::Warning(Format(
        "The page's storage cannot be read ({0}): the preferences are kept for this run only.",
        text));
  } else if (state == 1) {
    std::string error;
    if (!DecodePreferences(text, values_, &error)) {
      const std::string aside = std::string(kPreferenceItem) + ".unreadable";
      Log::Warning(Format("The stored preferences are unreadable ({0}); they are kept as '{1}'.",
                          error, aside));
      if (char* refused = pairs_js_storage_set(aside.c_str(), text.c_str())) {
        Log::Warning(Format("They could not be kept aside ({0}).", TakePageText(refused)));
      }
    }
  }
  if (LiveStores().empty()) {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &FlushWhenHidden);
  }
  LiveStores().push_back(this);
}

LocalStoragePreferences::~LocalStoragePreferences() {
  auto& live = LiveStores();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (live.empty()) emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  std::string error;
  if (!Flush(&error)) {
    Log::Warning(Format("The preferences could not be kept in the page's storage ({0}).", error));
  }
}

std::optional<std::string> LocalStoragePreferences::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void LocalStoragePreferences::Set(std::string_view key, std::string value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;
  values_.insert_or_assign(std::string(key), std::move(value));
  dirty_ = true;
}

void LocalStoragePreferences::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

bool LocalStoragePreferences::Flush(std::string* error) {
  if (!dirty_) return true;
  if (char* refused = pairs_js_storage_set(kPreferenceItem, EncodePreferences(values_).c_str())) {
    SetError(error, TakePageText(refused));
    return false;
  }
  dirty_ = false;
  return true;
}

// ---- PageContainer ----

bool PageContainer::present() const { return pairs_js_has_window() != 0; }

std::string PageContainer::CallPage(std::string_view function, std::string_view argument) {
  const std::string name(function);
  const std::string text(argument);
  int state = 0;
  std::string answer =
      TakePageText(pairs_js_call_page(name.c_str(), text.c_str(), text.empty() ? 0 : 1, &state));
  if (state == 1) Log::Warning(Format("The page has no function {0}().", name));
  if (state == 2) Log::Warning(Format("The page's function {0}() failed.", name));
  return answer;
}

// ---- The page's calls ----

bool TakePageWork() { return std::exchange(gPageWork, false); }

namespace {

// Longer names or arguments are no call the program knows.
constexpr std::size_t kMaxNameBytes = 256;
constexpr std::size_t kMaxArgumentBytes = 64 * 1024;

// Where the page's calls go: the installed services, or a short queue until they exist.
struct PageCallInbox {
  Services* services = nullptr;
  std::vector<PageCall> early;
};

PageCallInbox& Inbox() {
  static PageCallInbox inbox;
  return inbox;
}

bool NameAcceptable(const char* name) {
  return name && name[0] && std::strlen(name) <= kMaxNameBytes;
}

}  // namespace

ScopedWebServices::ScopedWebServices(Services& services) : services_(services) {
  services_.SetHttpClient(std::make_unique<FetchHttpClient>());
  services_.SetPreferences(std::make_unique<LocalStoragePreferences>());
  services_.SetWebContainer(std::make_unique<PageContainer>());
  PageCallInbox& inbox = Inbox();
  inbox.services = &services_;
  std::vector<PageCall> early = std::move(inbox.early);
  inbox.early.clear();
  for (PageCall& call : early) services_.ReceivePageCall(std::move(call));
  if (!early.empty()) gPageWork = true;
}

ScopedWebServices::~ScopedWebServices() {
  Inbox().services = nullptr;
  services_.SetWebContainer(nullptr);
  services_.SetPreferences(nullptr);
  services_.SetHttpClient(nullptr);
}

}  // namespace engine::web

using engine::Format;
using engine::Log;
using engine::web::Inbox;

extern "C" EMSCRIPTEN_KEEPALIVE int pairs_page_call(const char* object, const char* operation,
                                                    const char* argument) {
  if (!engine::web::NameAcceptable(object) || !engine::web::NameAcceptable(operation)) {
    Log::Warning(
        "The page's call names no scene object or operation (or an overlong one); it is refused.");
    return 0;
  }
  if (argument && std::strlen(argument) > engine::web::kMaxArgumentBytes) {
    Log::Warning(Format("The page's call {0} on '{1}' has an overlong argument; it is refused.",
                        operation, object));
    return 0;
  }
  engine::PageCall call{object, operation,
                        argument ? std::optional<std::string>(argument) : std::nullopt};
  auto& inbox = Inbox();
  if (inbox.services) {
    inbox.services->ReceivePageCall(std::move(call));
    engine::web::gPageWork = true;
    return 1;
  }
  if (inbox.early.size() >= engine::web::kMaxEarlyPageCalls) {
    Log::Warning(Format(
        "The page called {0} on '{1}' before the program runs, after {2} calls that wait already; "
        "it is refused.",
        operation, object, engine::web::kMaxEarlyPageCalls));
    return 0;
  }
  inbox.early.push_back(std::move(call));
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE float pairs_master_volume() {
  auto& inbox = Inbox();
  return inbox.services ? inbox.services->volume().Get() : -1.0f;
}
