// The browser run: the page's canvas as the frame loop's host, called back by the browser once
// per animation frame, with the same hooks as the desktop (built-in player, start-up figures),
// the browser's services, and what the page may ask the running program.
#include "app/Web.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/LoopHooks.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/backend/web/WebCanvas.h"
#include "engine/backend/web/WebServices.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameLoop.h"
#include "integration/Vilmo.h"
#include "integration/events/IntegrativeContainerEvent.h"
#include "integration/events/TokenEvents.h"
#include "network/RestAPI.h"
#include "network/Token.h"

// clang-format off
// Whether the page takes the built-in player's taps (window.PairsRelayTap): a page that tests the
// program has them made as real taps on the canvas.
EM_JS(int, pairs_js_page_relays_taps, (), {
  return typeof window != 'undefined' && typeof window['PairsRelayTap'] == 'function';
});
EM_JS(void, pairs_js_relay_tap, (double x, double y), {
  try {
    window['PairsRelayTap'](x, y);
  } catch (e) {
    console.error(e);
  }
});
// Whether the page asks for the program's test hooks (window.PairsTestHooks), which let a page
// that tests the program start what the game would and watch the outcomes.
EM_JS(int, pairs_js_page_wants_test_hooks, (), {
  return typeof window != 'undefined' && window['PairsTestHooks'] === true;
});
// clang-format on

namespace {

// The built-in player of --autoplay when the page relays its taps: each press it wants goes to
// the page (in CSS pixels of the canvas) to be made as a tap on the canvas, and the player waits
// until the canvas reports that tap. That page watches the games itself, so the program goes on
// after the last one. Without a relaying page the loop's own AutoplayHook plays.
class PageRelayHook final : public engine::FrameHook {
 public:
  PageRelayHook(Autoplayer::Choice choice, const engine::web::WebCanvas& canvas)
      : player_(choice), canvas_(canvas) {
    engine::Log::Info("The built-in player's taps go through the page.");
  }

  void BeforeStep(engine::FrameContext& frame, engine::InputFrame& input) override {
    if (waiting_ && !TapBegan(input)) return;
    waiting_ = false;
    wanted_.buttons.clear();
    wanted_.touches.clear();
    player_.Act(frame.engine.world(), wanted_);
    // Releases are the page's to make; each press becomes one tap.
    for (const engine::InputFrame::ButtonEvent& b : wanted_.buttons) {
      if (!b.down) continue;
      const engine::Vec2 at = canvas_.ToCssPixels(b.position);
      pairs_js_relay_tap(at.x, at.y);
      waiting_ = true;
    }
  }
  bool NeedsEveryFrame() const override { return !player_.finished(); }

 private:
  static bool TapBegan(const engine::InputFrame& input) {
    for (const auto& t : input.touches)
      if (t.phase == engine::TouchPhase::Began) return true;
    for (const auto& b : input.buttons)
      if (b.down) return true;
    return false;
  }

  Autoplayer player_;
  const engine::web::WebCanvas& canvas_;
  bool waiting_ = false;
  engine::InputFrame wanted_;
};

// Opens the browser's sound once the first picture is shown: making its audio context takes tens
// of milliseconds, and the browser keeps it silent until the first tap anyway. The master volume
// set so far holds on it, and sources that started playing before start again on it.
class OpenAudioAfterFirstFrame final : public engine::FrameHook {
 public:
  void AfterStep(engine::FrameContext& frame) override {
    // A first frame that was not drawn (a page in the background) waits no longer than this.
    if (frame.frame >= 2) Open(frame.engine);
  }
  void AfterPresent(engine::FrameContext& frame) override { Open(frame.engine); }

 private:
  void Open(engine::Engine& engine) {
    if (opened_) return;
    opened_ = true;
    std::vector<engine::AudioSource*> playing;
    for (engine::AudioSource* s : engine.world().FindAll<engine::AudioSource>(true)) {
      if (s->isPlaying()) playing.push_back(s);
    }
    const float volume = engine.services().volume().Get();
    // The browser keeps its sound suspended until the first tap or key; OpenAL resumes it then.
    engine.SetAudioDevice(engine::OpenAudioOutput());
    engine.services().volume().Set(volume);
    for (engine::AudioSource* s : playing) s->Play();
  }
  bool opened_ = false;
};

// The running engine, for the page's questions below; none before RunWeb starts the frames.
engine::Engine* gRunning = nullptr;
bool gTestHooks = false;

// What the test hooks saw published, as "TOPIC OUTCOME [status code]" lines.
std::vector<std::string>& SeenEvents() {
  static std::vector<std::string> seen;
  return seen;
}

bool TestHooksOn(const char* hook) {
  if (gTestHooks && gRunning) return true;
  engine::Log::Warning(engine::Format(
      "The page asked for {0}, a test hook it has not switched on (window.PairsTestHooks).", hook));
  return false;
}

// Listens to a hub's topic, once: asking again replaces the listener (one key per hub).
template <class Hub, class Describe>
void Watch(typename Hub::Type topic, Describe describe) {
  using Listener = typename Hub::Listener;
  static const char key = 0;
  Hub::RemoveEventListener(topic, Listener(&key, nullptr));
  Hub::AddEventListener(topic, Listener(&key, [describe](const typename Hub::Response& r) {
                          SeenEvents().push_back(describe(r));
                        }));
}

}  // namespace

int RunWeb(engine::Engine& engine, const ProgramOptions& o) {
  if (!o.screenshotFile.empty()) {
    engine::Log::Error("--screenshot needs the desktop window; the browser build has none.");
    return 2;
  }
  // What the system asks of the platform: the browser's build (no account menu, the page as
  // the web container).
  engine::Application::SetPlatform(engine::Platform::Web);
  std::string error;
  std::unique_ptr<engine::web::WebCanvas> canvas = engine::web::WebCanvas::Create({}, &error);
  if (!canvas) {
    engine::Log::Error(engine::Format(
        "Cannot draw the game on the page ({0}). To run without a page, use --headless.", error));
    return 1;
  }
  engine::Log::Info(engine::Format("Canvas of {0}x{1} pixels, drawn with {2}", canvas->widthPx(),
                                   canvas->heightPx(), canvas->glDescription()));
  engine::Screen::SetSize(canvas->widthPx(), canvas->heightPx());
  // Fetch, local storage and the page's calls; calls the page made while the program was
  // loading reach the scene with the first frame.
  engine::web::ScopedWebServices services(engine.services());
  gRunning = &engine;
  gTestHooks = pairs_js_page_wants_test_hooks() != 0;

  // These live on this stack, which the browser's loop keeps for as long as the page runs.
  engine::FrameLoop loop(engine, *canvas, {false, o.frames});
  std::optional<AutoplayHook> player;
  std::optional<PageRelayHook> relayedPlayer;
  if (o.autoplay) {
    const Autoplayer::Choice choice{o.players, o.table, o.games};
    if (pairs_js_page_relays_taps() != 0) {
      relayedPlayer.emplace(choice, *canvas);
      loop.AddHook(*relayedPlayer);
    } else {
      player.emplace(choice, o.frames < 0 ? AutoplayHook::kFramesPerGame : -1);
      loop.AddHook(*player);
    }
  }
  StartupFigures figures;
  loop.AddHook(figures);
  OpenAudioAfterFirstFrame audio;
  loop.AddHook(audio);
  engine::web::RunMainLoop([&loop]() -> std::optional<int> {
    loop.RunFrame();
    if (loop.finished()) return loop.exitCode();
    return std::nullopt;
  });
}

// The page's questions about the running program, for its tests and its own display.
//   pairs_active_scene(): the name of the scene shown, "" before the program runs.
//   pairs_active_objects(): the names of the active scene objects as a JSON array of texts.
// The texts live until the next call of the same function.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pairs_active_scene() {
  static std::string name;
  name = gRunning ? gRunning->world().scenes().activeScene().name : std::string();
  return name.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pairs_active_objects() {
  static std::string names;
  nlohmann::json list = nlohmann::json::array();
  if (gRunning) {
    for (const auto& o : gRunning->world().objects()) {
      if (!o->destroyPending() && o->activeInHierarchy()) list.push_back(o->name());
    }
  }
  names = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return names.c_str();
}

// The test hooks (only for a page that switched them on):
//   pairs_test_show_contest_form(score): what the game does to show the contest form
//   pairs_test_token_status(): a token status request with the REST client's token; 0 when the
//     client has no token service
//   pairs_test_events(): JSON array of what was published since the hooks began to listen
//   pairs_test_rest_state(): JSON of the REST client's shared state and address
extern "C" EMSCRIPTEN_KEEPALIVE void pairs_test_show_contest_form(int score) {
  if (!TestHooksOn("pairs_test_show_contest_form")) return;
  using Hub = Tovana::Events::IntegrativeContainerEvent;
  Watch<Hub>(Hub::Type::CONTEST_FORM_CLOSED, [](const Hub::Response& r) {
    return std::string("CONTEST_FORM_CLOSED ") + (r.status == Hub::Status::OK ? "OK" : "ERROR");
  });
  Tovana::Vilmo::ShowContestForm(score);
}

extern "C" EMSCRIPTEN_KEEPALIVE int pairs_test_token_status() {
  if (!TestHooksOn("pairs_test_token_status")) return 0;
  using Tovana::Network::RestAPI;
  using Hub = Tovana::Network::Events::Token_GetStatusEvent;
  if (!RestAPI::tokenService) return 0;
  Watch<Hub>(Hub::Type::GET_STATUS, [](const Hub::Response& r) {
    return engine::Format("GET_STATUS {0} {1} {2}", static_cast<int>(r.eventStatus), r.status,
                          r.code);
  });
  RestAPI::tokenService->GetStatus(RestAPI::Token());
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pairs_test_events() {
  static std::string text;
  nlohmann::json list = nlohmann::json::array();
  if (gTestHooks) {
    for (const std::string& e : SeenEvents()) list.push_back(e);
  }
  text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pairs_test_rest_state() {
  static std::string text;
  if (!TestHooksOn("pairs_test_rest_state")) return "{}";
  using Tovana::Network::RestAPI;
  nlohmann::json state = {
      {"token", RestAPI::Token()},
      {"serverWebGL",
       RestAPI::ServerWebGL() == RestAPI::TargetServer::TEST ? "TEST" : "PRODUCTION"},
      {"userLogged", RestAPI::UserLogged()},
      {"nick", RestAPI::Credentials().user},
      {"sessionTicket", RestAPI::SessionTicket()},
      {"url", RestAPI::Url()},
      {"webgl", Tovana::Vilmo::Platform() == Tovana::Vilmo::TargetPlatform::WEBGL},
  };
  text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}
