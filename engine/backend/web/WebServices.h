// The browser's services behind the engine's interfaces: HTTP through the page's Fetch API,
// preferences in the page's local storage, and the bridge to the web page that hosts the program
// (calls to the page's functions, and the page's calls into the scene by object and operation).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/services/Services.h"

namespace engine::web {

// POSTs through emscripten's Fetch API. A status of 0 means no answer came (refused, blocked,
// offline): the network error. Statuses of 400 and above are HTTP errors with their body; any
// other status is an answer. A request the caller lets go is marked abandoned and freed in its
// own callback: a transfer is never closed while the browser still writes into it. An address
// or header the page's request object would refuse is answered with a network error at once.
class FetchHttpClient final : public HttpClient {
 public:
  FetchHttpClient() = default;
  // Transfers still running are abandoned; their callbacks free them.
  ~FetchHttpClient() override;

  struct Transfer;  // one request in the browser, from its start to its callback

 protected:
  void Begin(const std::shared_ptr<HttpExchange>& exchange) override;
  void Cancel(HttpExchange& exchange) override;

 private:
  friend struct Transfer;
  std::vector<Transfer*> transfers_;  // started, callback not yet run, not abandoned
};

// The key of the page's local storage that keeps the preferences (in the preference file's
// format: a JSON object of texts).
inline constexpr char kPreferenceItem[] = "pairs.preferences";

// Preferences in one item of the page's local storage, read once at start and written whole on
// Flush, and also when the page is hidden or left. Storage that the browser refuses (switched
// off, private mode, full) keeps the values for this run only, and Flush says why. An item that
// is not the preference format is kept aside under "<item>.unreadable" and read as empty.
class LocalStoragePreferences final : public PreferenceStore {
 public:
  LocalStoragePreferences();
  ~LocalStoragePreferences() override;
  LocalStoragePreferences(const LocalStoragePreferences&) = delete;
  LocalStoragePreferences& operator=(const LocalStoragePreferences&) = delete;

  std::optional<std::string> Get(std::string_view key) const override;
  void Set(std::string_view key, std::string value) override;
  void Erase(std::string_view key) override;
  bool Flush(std::string* error) override;

 private:
  PreferenceMap values_;
  bool dirty_ = false;
};

// The page that hosts the program. A call goes to the page's global function of that name with
// the text argument (none when it is ""), and its answer comes back as text. A function the page
// does not have, or one that fails, answers "" with a warning.
class PageContainer final : public WebContainer {
 public:
  bool present() const override;
  std::string CallPage(std::string_view function, std::string_view argument) override;
};

// Installs the three services while it lives and takes the page's calls into the program
// (pairs_page_call) into `services`; a call the page made before this existed is handed over
// in the order it came. Puts the defaults back and keeps later calls waiting when it goes.
class ScopedWebServices final {
 public:
  explicit ScopedWebServices(Services& services);
  ~ScopedWebServices();
  ScopedWebServices(const ScopedWebServices&) = delete;
  ScopedWebServices& operator=(const ScopedWebServices&) = delete;

 private:
  Services& services_;
};

// Whether the page has handed the program work since the last ask: a call of the page into the
// program, or the browser's answer to a request. A still screen steps no frames, so the canvas
// wakes the frame loop for this work when it polls: the frame that follows delivers it.
bool TakePageWork();

// How many page calls are kept before the program takes them; a call beyond that is refused
// with a console message.
inline constexpr std::size_t kMaxEarlyPageCalls = 64;

}  // namespace engine::web

// The page's calls into the program (exported for the page's script):
//   pairs_page_call(object, operation, argument) asks for the operation on the scene object of
//   that name, with the text argument (null for none). It answers 1 when the call is taken (it
//   reaches the scene at the next frame, or once the program runs), 0 when it is refused: a
//   missing or overlong name or argument, or too many calls before the program runs. A refusal
//   is written to the console; nothing is dropped silently.
//   pairs_master_volume() answers the listener's master volume, -1 before the program runs.
extern "C" {
int pairs_page_call(const char* object, const char* operation, const char* argument);
float pairs_master_volume();
}
