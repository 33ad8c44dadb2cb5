// The main loop on the headless or the desktop backend.
#include "app/Program.h"

#include <filesystem>
#include <memory>
#include <random>

#include "app/Autoplay.h"
#if PAIRS_HAVE_DESKTOP
#include "app/Desktop.h"
#endif
#if PAIRS_HAVE_WEB
#include "app/Web.h"
#endif
#include "app/SystemSetup.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace {

std::string DefaultContentDir() {
  // Next to the program (the build puts the content pack into build/content).
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto dir = exe.parent_path() / "content";
    if (std::filesystem::exists(dir / "scenes")) return dir.string();
  }
  return "content";
}

// A run of the built-in player that has not finished in this many frames is stuck.
constexpr long kAutoplayFrameLimit = 60L * 60 * 60;

int RunHeadless(engine::Engine& engine, const ProgramOptions& o) {
  engine::HeadlessBackend backend(engine);
  std::unique_ptr<Autoplayer> player;
  if (o.autoplay) {
    player = std::make_unique<Autoplayer>(Autoplayer::Choice{o.players, o.table, o.games});
    backend.SetInputSource([&](engine::InputFrame& in) { player->Act(engine.world(), in); });
  }
  // Without a frame count a plain headless run makes one frame: nothing else would end it.
  const long frames = o.frames >= 0 ? o.frames : (player ? kAutoplayFrameLimit : 1);
  for (long frame = 0; frame < frames; ++frame) {
    if (player && player->finished()) return 0;
    backend.Step();
  }
  if (player && !player->finished() && o.frames < 0) {
    engine::Log::Error("The built-in player did not finish its games.");
    return 1;
  }
  return 0;
}

}  // namespace

int RunProgram(const ProgramOptions& o) {
  engine::LogLevel level;
  if (!engine::Log::ParseLevel(o.logLevel, level)) {
    engine::Log::Error("Unknown log level '" + o.logLevel + "' (info, warning, error, none).");
    return 2;
  }
  engine::Log::SetConsoleLevel(level);
  engine::Engine::Options eo;
  eo.contentDir = o.contentDir.empty() ? DefaultContentDir() : o.contentDir;
  eo.seed = o.seedGiven ? o.seed : static_cast<std::uint32_t>(std::random_device{}());
  eo.buildList = BuildList();
  engine::Engine engine(eo);
  if (!SetUpSystem(engine, o)) return 1;
  if (o.headless) return RunHeadless(engine, o);
#if PAIRS_HAVE_WEB
  return RunWeb(engine, o);
#elif PAIRS_HAVE_DESKTOP
  return RunDesktop(engine, o);
#else
  engine::Log::Error("This build has no desktop window; run with --headless.");
  return 1;
#endif
}
