// A small program for the browser tests of the web backend's services. The test's page drives
// the Fetch client, the local-storage preferences, the page bridge and the page's calls into the
// program through the exports below, and reads what happened as JSON.
#include <emscripten/emscripten.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/web/WebServices.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace {

struct Probe {
  engine::Services services;
  std::unique_ptr<engine::web::ScopedWebServices> installed;
  std::map<int, engine::HttpRequestHandle> requests;
  int nextRequest = 1;
  nlohmann::json received = nlohmann::json::array();
  engine::LogCapture log;
};

Probe* gProbe = nullptr;

// The answer texts live until the next call of the same export.
const char* Answer(std::string& slot, const nlohmann::json& value) {
  slot = value.dump();
  return slot.c_str();
}

}  // namespace

extern "C" {

// Installs the browser's services (again after probe_uninstall); the page's calls reach the
// probe's list at probe_poll.
EMSCRIPTEN_KEEPALIVE void probe_install() {
  gProbe->services.SetPageCallReceiver([](const engine::PageCall& call) {
    nlohmann::json c = {{"object", call.object}, {"operation", call.operation}};
    c["argument"] = call.argument ? nlohmann::json(*call.argument) : nlohmann::json();
    gProbe->received.push_back(std::move(c));
  });
  gProbe->installed = std::make_unique<engine::web::ScopedWebServices>(gProbe->services);
}

EMSCRIPTEN_KEEPALIVE void probe_uninstall() { gProbe->installed.reset(); }

EMSCRIPTEN_KEEPALIVE void probe_poll() { gProbe->services.Poll(); }

// Starts a POST; its number for the calls below.
EMSCRIPTEN_KEEPALIVE int probe_post(const char* url, const char* headerName,
                                    const char* headerValue, const char* body) {
  const int id = gProbe->nextRequest++;
  gProbe->requests.emplace(id, gProbe->services.http().Post({url, body, headerName, headerValue}));
  return id;
}

// Lets go of the request: one still running is cancelled.
EMSCRIPTEN_KEEPALIVE void probe_release(int id) { gProbe->requests.erase(id); }

EMSCRIPTEN_KEEPALIVE int probe_in_flight() { return gProbe->services.http().inFlight(); }

EMSCRIPTEN_KEEPALIVE const char* probe_request(int id) {
  static std::string slot;
  auto it = gProbe->requests.find(id);
  if (it == gProbe->requests.end()) return Answer(slot, {{"known", false}});
  if (!it->second.IsDone()) return Answer(slot, {{"known", true}, {"done", false}});
  const engine::HttpResponse& r = it->second.response();
  return Answer(slot, {{"known", true},
                       {"done", true},
                       {"networkError", r.networkError},
                       {"httpError", r.httpError},
                       {"code", r.responseCode},
                       {"text", r.text},
                       {"error", r.error}});
}

// The preference store: "get", "set", "erase", "flush", or "reopen" (a new store, which reads
// the page's storage again; the old one writes what it has not flushed).
EMSCRIPTEN_KEEPALIVE const char* probe_preferences(const char* op, const char* key,
                                                   const char* value) {
  static std::string slot;
  const std::string what = op;
  engine::PreferenceStore& store = gProbe->services.preferences();
  if (what == "get") {
    auto v = store.Get(key);
    return Answer(slot, v ? nlohmann::json(*v) : nlohmann::json());
  }
  if (what == "set") store.Set(key, value);
  if (what == "erase") store.Erase(key);
  if (what == "reopen") {
    gProbe->services.SetPreferences(std::make_unique<engine::web::LocalStoragePreferences>());
  }
  if (what == "flush") {
    std::string error;
    const bool ok = store.Flush(&error);
    return Answer(slot, {{"ok", ok}, {"error", error}});
  }
  return Answer(slot, nullptr);
}

// The web container's call to the page: {"present": ..., "answer": ...}.
EMSCRIPTEN_KEEPALIVE const char* probe_call_page(const char* function, const char* argument) {
  static std::string slot;
  engine::WebContainer& page = gProbe->services.webContainer();
  const bool present = page.present();
  return Answer(slot, {{"present", present}, {"answer", page.CallPage(function, argument)}});
}

// The page's calls that reached the program, and the log lines written, since the last ask.
EMSCRIPTEN_KEEPALIVE const char* probe_take_received() {
  static std::string slot;
  const char* answer = Answer(slot, gProbe->received);
  gProbe->received = nlohmann::json::array();
  return answer;
}

EMSCRIPTEN_KEEPALIVE const char* probe_take_log() {
  static std::string slot;
  nlohmann::json lines = nlohmann::json::array();
  for (const engine::LogEntry& e : gProbe->log.Entries()) lines.push_back(e.text);
  gProbe->log.Clear();
  return Answer(slot, lines);
}

}  // extern "C"

int main() {
  // Lives as long as the page: the page's calls come after main has returned.
  gProbe = new Probe();
  return 0;
}
