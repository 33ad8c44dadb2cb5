// The engine's frame.
#include "engine/runtime/Engine.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
#include "engine/runtime/AudioSource.h"
#include "engine/runtime/Loaders.h"
#include "engine/ui/Ui.h"

namespace engine {

namespace {
Engine* gEngine = nullptr;
}

Engine::Engine(Options options) : options_(std::move(options)) {
  Time::Reset();
  Input::Reset();
  Random::Seed(options_.seed);
  AssetStore::SetRoot(options_.contentDir);
  RegisterStandardLoaders();
  RegisterComponent<Camera>("Camera");
  RegisterComponent<AudioSource>("AudioSource");
  RegisterRenderTypes();
  RegisterUiTypes();
  RegisterAnimTypes();
  SetAudioDevice(std::make_unique<RecordingAudioDevice>());
  world_ = std::make_unique<World>();
  world_->scenes().SetBuildList(options_.buildList);
  gEngine = this;
  AddSystem(FramePhase::Input, [this] { pointer_.Dispatch(*world_); });
  AddSystem(FramePhase::AfterRoutines, [this] { UpdateAnimators(*world_); });
}

Engine::~Engine() {
  // Objects first: their teardown stops routines and tweens that the scheduler still holds.
  world_.reset();
  AudioSystem::SetDevice(nullptr);
  tweens().KillAll();
  AssetStore::Clear();
  if (gEngine == this) gEngine = nullptr;
}

Engine& Engine::Current() {
  if (!gEngine) Log::Fatal("Engine::Current() was called with no engine: make one first.");
  return *gEngine;
}
bool Engine::HasCurrent() { return gEngine != nullptr; }

void Engine::SetAudioDevice(std::unique_ptr<AudioDevice> device) {
  audio_ = std::move(device);
  AudioSystem::SetDevice(audio_.get());
}

void Engine::AddSystem(FramePhase phase, System system) {
  systems_.emplace_back(phase, std::move(system));
}

void Engine::RunSystems(FramePhase phase) {
  for (auto& [p, s] : systems_)
    if (p == phase) s();
}

std::int64_t Engine::frame() const { return Time::frameCount(); }

void Engine::Step(float dt, const InputFrame& input) {
  const std::uint64_t changesBefore = world_->changes().Value();
  Time::BeginFrame(dt);
  Input::BeginFrame(input);
  world_->ApplyPendingSceneLoad();
  RunSystems(FramePhase::Input);
  world_->RunFirstFrames();
  world_->RunFrames();
  RunSystems(FramePhase::Services);
  routines_.Tick();
  tweens().Update(Time::deltaTime(), Time::unscaledDeltaTime());
  RunSystems(FramePhase::AfterRoutines);
  audio_->Update(Time::realtimeSinceStartup());
  world_->EndFrame();
  changedInLastStep_ = world_->changes().Value() != changesBefore;
}

double Engine::SecondsUntilNextFrame() {
  // Code that reads the scene from OnFrame may have run before the change it should see.
  if (changedInLastStep_) return 0;
  if (tweens().ActiveCount() > 0 || AnimatorsNeedFrames(*world_)) return 0;
  const RoutineScheduler::Wake wake = routines_.NextWake();
  if (wake.nextFrame) return 0;
  double wait = world_->SecondsUntilFrameNeeded();
  wait = std::min(wait, wake.realTime - Time::realtimeSinceStartup());
  if (Time::timeScale() > 0)
    wait = std::min(wait, (wake.gameTime - Time::time()) / Time::timeScale());
  for (const WakeQuery& query : wakeQueries_) {
    const double q = query();
    // NaN from a broken query counts as "now": a frame too many is harmless, a missed one is not.
    if (!(q > 0)) return 0;
    wait = std::min(wait, q);
  }
  return wait > 0 ? wait : 0;
}

void Engine::AddWakeQuery(WakeQuery query) { wakeQueries_.push_back(std::move(query)); }

void Engine::MarkInteractive() { interactive_ = true; }

}  // namespace engine
