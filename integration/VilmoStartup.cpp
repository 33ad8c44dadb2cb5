// The startup scene's part of the bridge to the web container.
#include "integration/VilmoStartup.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Vilmo.h"

namespace Tovana {

namespace {
// On creation the component stores the active scene and, if its build index is 0, tells the page
// that the app is ready, or only traces the call when no web container is present. Later the
// container reaches SoundMute through the name registered in Reflect.
constexpr int kStartupBuildIndex = 0;
}  // namespace

void VilmoStartup::OnCreate() {
  scene = engine::World::Current().scenes().activeScene();
  VeltAppReady();
}

void VilmoStartup::VeltAppReady() {
  if (scene.buildIndex != kStartupBuildIndex) return;
  // The short-circuit keeps Current() from being called when no engine exists; that case falls
  // through to the trace below.
  if (engine::Engine::HasCurrent() &&
      engine::Engine::Current().services().webContainer().present()) {
    engine::Engine::Current().services().webContainer().CallPage("VeltAppReady", "");
    return;
  }
  Trace("Velt -> Integrative Container: VeltAppReady()");
}

void VilmoStartup::SoundMute(std::string value) {
  float volume = 0;
  if (!ApplySoundMute(value, &volume)) return;
  Trace(engine::Format("Integrative Container -> Velt: SoundMute( {0} )", volume));
}

void VilmoStartup::Trace(std::string_view message) const {
  if (verbose || verboseForTests_) engine::Log::Info(message);
}

void VilmoStartup::Reflect(engine::TypeBuilder<VilmoStartup>& t) {
  t.Op("SoundMute", &VilmoStartup::SoundMute);
}

}  // namespace Tovana
