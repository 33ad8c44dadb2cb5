// The browser main loop: the canvas's input into the engine, the frame clock, drawing on change.
#include "app/Web.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/web/WebCanvas.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/draw/DrawList.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/PointerDispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFirstStep = 1.0f / 60.0f;
// A longer frame (a tab in the background, a stall) counts as this much.
constexpr float kMaxFrameSeconds = 0.1f;

// What the frames of one run work on; it lives on RunWeb's stack, which the browser's loop
// keeps.
struct WebRun {
  engine::Engine& engine;
  engine::web::WebCanvas& canvas;
  Autoplayer* player;        // null without --autoplay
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
  if (r.player) r.player->Act(r.engine.world(), r.input);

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
  if (r.player && r.player->finished()) return 0;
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
  engine.SetAudioDevice(engine::OpenAudioOutput());

  std::unique_ptr<Autoplayer> player;
  if (o.autoplay) {
    player = std::make_unique<Autoplayer>(Autoplayer::Choice{o.players, o.table, o.games});
  }
  WebRun run{engine, *canvas, player.get(), o.frames};
  engine::web::RunMainLoop([&run] { return WebFrame(run); });
}
