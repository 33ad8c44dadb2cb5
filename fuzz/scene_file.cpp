// Fuzz target: scene files. The bytes become scenes/main.json of a scratch content folder, which
// one engine (with the system's types registered) loads and runs for one frame. Errors in the
// file are expected and logged; only a crash or a sanitizer report is a finding.
//
// When PAIRS_CONTENT_DIR names a content pack, its other folders (templates, configuration,
// animations, pictures, sounds) are linked into the scratch folder, so that references in a
// fuzzed scene reach real assets and the components behind them run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/SystemSetup.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "fuzz/FuzzTemp.h"

namespace {

void LinkContentPack(const std::string& root) {
  const char* pack = std::getenv("PAIRS_CONTENT_DIR");
  if (!pack || !*pack) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(pack, ec)) {
    const auto name = entry.path().filename();
    if (name == "scenes") continue;
    std::filesystem::create_symlink(std::filesystem::absolute(entry.path(), ec), root / name, ec);
  }
}

engine::Engine& FuzzEngine() {
  static engine::Engine* instance = [] {
    engine::Log::SetConsoleLevel(engine::LogLevel::None);
    const std::string root = fuzzsupport::ScratchDir() + "/content";
    std::error_code ec;
    std::filesystem::create_directories(root + "/scenes", ec);
    LinkContentPack(root);
    engine::Screen::SetSize(1280, 720);
    engine::Engine::Options options;
    options.contentDir = root;
    options.buildList = {"main"};
    // Lives until the process ends: libFuzzer never returns from its loop.
    auto* e = new engine::Engine(options);
    RegisterSystem(*e);
    return e;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Engine& e = FuzzEngine();
  fuzzsupport::WriteFile(fuzzsupport::ScratchDir() + "/content/scenes/main.json", data, size);
  e.world().scenes().Load("main");
  e.Step(1.0f / 60.0f, engine::InputFrame{});
  return 0;
}
