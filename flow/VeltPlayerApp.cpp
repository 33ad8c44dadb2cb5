// Scene registry and application control.
#include "flow/VeltPlayerApp.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "flow/BuildList.h"

namespace {

// Keeps one registry, built on first use, of the four scenes and the names of the current and
// previous ones, with scene loading and the exit action beside it. InstallHooks adds
// SceneLoadHook, which runs after the first load, subscribes OnSceneLoaded and records the scene
// already active. Each later notification moves the current name into previouslyLoaded, which
// WasPrevious compares with a scene's own name.
struct Registry {
  // Created in this order at the registry's first use, each with its availability check.
  VeltPlayerApp::Scenes::Scene startup{SceneNames::kStartup};
  VeltPlayerApp::Scenes::Scene home{SceneNames::kHome};
  VeltPlayerApp::Scenes::Scene game{SceneNames::kGame};
  VeltPlayerApp::Scenes::Scene final{SceneNames::kFinal};
  // Empty until a second load is recorded, so on the first scene WasPrevious is false for every
  // scene.
  std::optional<std::string> previouslyLoaded;
  std::optional<std::string> loaded;
};

std::unique_ptr<Registry>& RegistryPtr() {
  static std::unique_ptr<Registry> r;
  return r;
}

Registry& R() {
  // A reference to the static pointer itself, so the registry made below is kept for later calls.
  auto& r = RegistryPtr();
  if (!r) r = std::make_unique<Registry>();
  return *r;
}

engine::SceneManager& SceneManagerOf() { return engine::World::Current().scenes(); }

}  // namespace

VeltPlayerApp::Scenes::Scene::Scene(std::string name) : name_(std::move(name)) {
  // The world is checked first because the scene manager is reached through it. A failed check
  // only logs a warning; the scene object is still built.
  if (!engine::World::HasCurrent() || !SceneManagerOf().IsInBuild(name_))
    engine::Log::Warning(
        engine::Format("Scene called '{0}', referenced in {1}, is not included in build.", name_,
                       "VeltPlayerApp"));
}

void VeltPlayerApp::Scenes::Scene::Load() const { SceneManagerOf().Load(name_); }

std::shared_ptr<engine::SceneLoadOperation> VeltPlayerApp::Scenes::Scene::LoadAsync(
    bool allowSceneActivation) const {
  auto op = SceneManagerOf().LoadAsync(name_);
  if (op) op->allowSceneActivation = allowSceneActivation;
  return op;
}

bool VeltPlayerApp::Scenes::Scene::WasPrevious() const {
  const auto& prev = R().previouslyLoaded;
  return prev.has_value() && *prev == name_;
}

const VeltPlayerApp::Scenes::Scene& VeltPlayerApp::Scenes::Startup() { return R().startup; }
const VeltPlayerApp::Scenes::Scene& VeltPlayerApp::Scenes::Home() { return R().home; }
const VeltPlayerApp::Scenes::Scene& VeltPlayerApp::Scenes::Game() { return R().game; }
const VeltPlayerApp::Scenes::Scene& VeltPlayerApp::Scenes::Final() { return R().final; }
const std::optional<std::string>& VeltPlayerApp::Scenes::PreviouslyLoaded() {
  return R().previouslyLoaded;
}

void VeltPlayerApp::Scenes::OnSceneLoaded(const engine::SceneInfo& scene, engine::SceneLoadMode) {
  Registry& r = R();
  // The old name must move over before it is overwritten. Startup followed by Home leaves Startup
  // here and Home in loaded; restarting Home then leaves Home in both.
  r.previouslyLoaded = r.loaded;
  r.loaded = scene.name;
}

void VeltPlayerApp::Scenes::LoadNextScene() {
  SceneManagerOf().Load(SceneManagerOf().activeScene().buildIndex + 1);
}

void VeltPlayerApp::Scenes::RestartCurrentScene() {
  SceneManagerOf().Load(SceneManagerOf().activeScene().buildIndex);
}

void VeltPlayerApp::SceneLoadHook() {
  // The first scene's notification has passed before this hook runs: record it directly.
  R();
  SceneManagerOf().AddLoadedListener(&Scenes::OnSceneLoaded);
  // On a new registry this fills loaded and leaves previouslyLoaded empty.
  Scenes::OnSceneLoaded(SceneManagerOf().activeScene(), engine::SceneLoadMode::Single);
}

void VeltPlayerApp::InstallHooks(engine::SceneManager& scenes) {
  scenes.AddAfterFirstLoadHook(&SceneLoadHook);
}

bool VeltPlayerApp::Exit(std::string* error) {
  std::string why;
  std::unique_ptr<engine::AppActivity> activity =
      engine::Engine::Current().services().appControl().CurrentActivity(&why);
  // Without an activity MoveTaskToBack is not called, and why keeps whatever CurrentActivity
  // wrote.
  bool ok = activity && activity->MoveTaskToBack(true, &why);
  activity.reset();  // released also when the call failed
  if (!ok && error) *error = why;
  return ok;
}

// Scene references handed out earlier end with the registry, so they must be fetched again.
void VeltPlayerApp::ResetForTests() { RegistryPtr().reset(); }
