// Fuzz target: animator controller files (JSON text) on arbitrary bytes. Clips named by the
// controller load through the asset store, rooted at the content pack that PAIRS_CONTENT_DIR
// names (so real clips load), else at an empty scratch folder (every clip is then missing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzTemp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool setUp = [] {
    engine::Log::SetConsoleLevel(engine::LogLevel::None);
    const char* pack = std::getenv("PAIRS_CONTENT_DIR");
    engine::AssetStore::SetRoot(pack && *pack ? pack : fuzzsupport::ScratchDir());
    return true;
  }();
  (void)setUp;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto controller = engine::AnimatorController::Parse(text, "anim/fuzz.controller.json", &error);
  if (controller) {
    const int d = controller->defaultState();
    const int n = static_cast<int>(controller->states().size());
    // Every index the controller hands out points into states(); one that does not is a fault.
    if (n == 0 || d < 0 || d >= n) __builtin_trap();
    for (const auto& s : controller->states())
      if (s.next < -1 || s.next >= n) __builtin_trap();
    for (const auto& t : controller->transitions())
      if (t.from < engine::AnimatorController::kAnyState || t.from >= n || t.to < 0 || t.to >= n)
        __builtin_trap();
  }
  return 0;
}
