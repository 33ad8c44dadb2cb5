// The browser main loop: the canvas's input into the engine, the frame clock, drawing on change,
// the browser's services, and what the page may ask the running program.
#include "app/Web.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/web/WebCanvas.h"
#include "engine/backend/web/WebServices.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/draw/DrawList.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/PointerDispatch.h"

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
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFirstStep = 1.0f / 60.0f;
// A longer frame (a tab in the background, a stall) counts as this much.
constexpr float kMaxFrameSeconds = 0.1f;

// The built-in player of --autoplay in the page. Its taps go into the engine's input directly,
// or, when the page relays them, to the page (in CSS pixels of the canvas) to be made as taps
// on the canvas; the player then waits until the canvas reports the tap.
class PagePlayer final {
 public:
  explicit PagePlayer(Autoplayer::Choice choice)
      : player_(choice), relay_(pairs_js_page_relays_taps() != 0) {
    if (relay_) engine::Log::Info("The built-in player's taps go through the page.");
  }

  bool finished() const { return player_.finished(); }
  // A page that makes the taps watches the game itself, and the program goes on after it.
  bool relayed() const { return relay_; }

  void Act(engine::World& world, engine::InputFrame& input, const engine::web::WebCanvas& canvas) {
    if (!relay_) {
      player_.Act(world, input);
      return;
    }
    if (waiting_ && !TapBegan(input)) return;
    waiting_ = false;
    wanted_.buttons.clear();
    wanted_.touches.clear();
    player_.Act(world, wanted_);
    // Releases are the page's to make; each press becomes one tap.
    for (const engine::InputFrame::ButtonEvent& b : wanted_.buttons) {
      if (!b.down) continue;
      const engine::Vec2 at = canvas.ToCssPixels(b.position);
      pairs_js_relay_tap(at.x, at.y);
      waiting_ = true;
    }
  }

 private:
  static bool TapBegan(const engine::InputFrame& input) {
    for (const auto& t : input.touches)
      if (t.phase == engine::TouchPhase::Began) return true;
    for (const auto& b : input.buttons)
      if (b.down) return true;
    return false;
  }

  Autoplayer player_;
  bool relay_;
  bool waiting_ = false;
  engine::InputFrame wanted_;
};

// The running engine, for the page's questions below; none before RunWeb starts the frames.
engine::Engine* gRunning = nullptr;

// What the frames of one run work on; it lives on RunWeb's stack, which the browser's loop
// keeps.
struct WebRun {
  engine::Engine& engine;
  engine::web::WebCanvas& canvas;
  PagePlayer* player;        // null without --autoplay
  long frameLimit;           // --frames, or -1
  engine::InputFrame input;  // refilled every frame; kept to reuse its buffers
  engine::DrawList drawList;
  long stepped = 0;
  Clock::time_point lastFrameAt{};
  std::uint64_t drawnChange = 0;  // the change count the last drawn frame showed
  bool redraw = true;             // the next frame is drawn whatever changed
};

// One frame: the page's input, the engine stepped by the real time that passed, the picture
// drawn when it changed, then shown. An exit code ends the run.
std::optional<int> WebFrame(WebRun& r) {
  const engine::web::CanvasEvents& events = r.canvas.PollEvents(r.input);
  if (events.resized) {
    engine::Screen::SetSize(events.widthPx, events.heightPx);
    r.redraw = true;
  }
  if (r.player) r.player->Act(r.engine.world(), r.input, r.canvas);

  const Clock::time_point now = Clock::now();
  float dt = kFirstStep;
  if (r.stepped > 0) {
    dt = std::clamp(std::chrono::duration<float>(now - r.lastFrameAt).count(), 0.0f,
                    kMaxFrameSeconds);
  }
  r.lastFrameAt = now;
  r.engine.Step(dt, r.input);
  ++r.stepped;
  r.canvas.SetTextInput(engine::IsTextInputActive());

  if (!events.hidden && (r.redraw || engine::ChangeCounter::Value() != r.drawnChange)) {
    engine::BuildDrawList(r.engine.world(), r.drawList);
    r.canvas.Draw(r.drawList);
    r.drawnChange = engine::ChangeCounter::Value();
    r.redraw = false;
    r.canvas.Present();
  }
  if (r.player && r.player->finished() && !r.player->relayed()) return 0;
  if (r.frameLimit >= 0 && r.stepped >= r.frameLimit) return 0;
  return std::nullopt;
}

}  // namespace

int RunWeb(engine::Engine& engine, const ProgramOptions& o) {
  if (!o.screenshotFile.empty()) {
    engine::Log::Error("--screenshot needs the desktop window; the browser build has none.");
    return 2;
  }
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
  // The browser keeps its sound suspended until the first tap or key; OpenAL resumes it then.
  // The master volume set so far holds on the new device.
  const float volume = engine.services().volume().Get();
  engine.SetAudioDevice(engine::OpenAudioOutput());
  engine.services().volume().Set(volume);
  // Fetch, local storage and the page's calls; calls the page made while the program was
  // loading reach the scene with the first frame.
  engine::web::ScopedWebServices services(engine.services());
  gRunning = &engine;

  std::unique_ptr<PagePlayer> player;
  if (o.autoplay) {
    player = std::make_unique<PagePlayer>(Autoplayer::Choice{o.players, o.table, o.games});
  }
  WebRun run{engine, *canvas, player.get(), o.frames};
  engine::web::RunMainLoop([&run] { return WebFrame(run); });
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
