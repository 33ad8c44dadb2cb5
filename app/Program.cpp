// The main loop on the headless or the desktop backend.
#include "app/Program.h"

#include <filesystem>
#include <random>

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

int RunHeadless(engine::Engine& engine, const ProgramOptions& o) {
  engine::HeadlessBackend backend(engine);
  long frame = 0;
  while (o.frames < 0 || frame < o.frames) {
    backend.Step();
    ++frame;
    if (o.frames < 0 && !o.autoplay) break;  // nothing would ever end a headless run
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
  engine::Log::Error("The desktop window is not built yet; run with --headless.");
  return 1;
}
