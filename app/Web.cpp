// The browser run: the page's canvas as the frame loop's host, called back by the browser once
// per animation frame, with the same hooks as the desktop (built-in player, start-up figures).
#include "app/Web.h"

#include <memory>
#include <optional>
#include <string>

#include "app/LoopHooks.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/web/WebCanvas.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameLoop.h"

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

  // These live on this stack, which the browser's loop keeps for as long as the page runs.
  engine::FrameLoop loop(engine, *canvas, {false, o.frames});
  std::optional<AutoplayHook> player;
  if (o.autoplay) {
    player.emplace(Autoplayer::Choice{o.players, o.table, o.games},
                   o.frames < 0 ? AutoplayHook::kFramesPerGame : -1);
    loop.AddHook(*player);
  }
  StartupFigures figures;
  loop.AddHook(figures);
  engine::web::RunMainLoop([&loop]() -> std::optional<int> {
    loop.RunFrame();
    if (loop.finished()) return loop.exitCode();
    return std::nullopt;
  });
}
