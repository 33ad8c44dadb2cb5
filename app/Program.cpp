// The program's start: the log level, the content folder, the engine, and the backend's run.
#include "app/Program.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#if PAIRS_HAVE_DESKTOP
#include "app/Desktop.h"
#endif
#if PAIRS_HAVE_WEB
#include "app/Web.h"
#endif
#include "app/NetworkSetup.h"
#include "app/SystemSetup.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace {

std::string DefaultContentDir() {
  // Next to the program (the build puts the content pack into build/content), else where an
  // installed program's prefix keeps it (PREFIX/bin/pairs and PREFIX/share/pairs/content).
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path bin = exe.parent_path();
    for (const auto& dir : {bin / "content", bin.parent_path() / "share" / "pairs" / "content"})
      if (std::filesystem::exists(dir / "scenes", ec)) return dir.string();
  }
  return "content";
}

}  // namespace

int RunHeadless(engine::Engine& engine, const ProgramOptions& o, const HeadlessSettings& s) {
  // Without a frame count a plain headless run makes one frame: nothing else would end it.
  const long frames = o.frames >= 0 ? o.frames : (o.autoplay ? -1 : 1);
  engine::HeadlessBackend backend(engine, frames);
  std::optional<AutoplayHook> player;
  if (o.autoplay) {
    player.emplace(Autoplayer::Choice{o.players, o.table, o.games},
                   o.frames < 0 ? s.autoplayFramesPerGame : -1);
    backend.loop().AddHook(*player);
  }
  while (!backend.loop().finished()) backend.loop().RunFrame();
  return backend.loop().exitCode();
}

int RunProgram(const ProgramOptions& o) {
  engine::LogLevel level;
  if (!engine::Log::ParseLevel(o.logLevel, level)) {
    engine::Log::Error("Unknown log level '" + o.logLevel + "' (info, warning, error, none).");
    return 2;
  }
  engine::Log::SetConsoleLevel(level);
  engine::Engine::Options eo;
  eo.contentDir = o.contentDir.empty() ? DefaultContentDir() : o.contentDir;
  // Every scene and picture would fail one by one; say the one thing that is wrong instead.
  std::error_code ec;
  if (!std::filesystem::is_directory(eo.contentDir, ec)) {
    engine::Log::Error("There is no content folder at '" + eo.contentDir + "'.");
    return 1;
  }
  eo.seed = o.seedGiven ? o.seed : static_cast<std::uint32_t>(std::random_device{}());
  eo.buildList = BuildList();
  engine::Engine engine(eo);
  const Tovana::Network::Deployment deployment = InstallDeployment(engine, o, eo.contentDir);
  // A window run keeps the user's data; headless and picture runs leave the user's folders alone.
  if (!o.headless && o.screenshotFile.empty()) InstallUserStores(engine, deployment);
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
