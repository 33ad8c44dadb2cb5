// The engine's frame.
#include "engine/runtime/Engine.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Camera.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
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
  ResetPointerDispatch();
  world_ = std::make_unique<World>();
  // Silent and without a record until the program or a test installs another.
  SetAudioDevice(std::make_unique<RecordingAudioDevice>());
  world_->scenes().SetBuildList(options_.buildList);
  gEngine = this;
  AddSystem(FramePhase::Input, [this] { DispatchPointer(*world_); });
  AddSystem(FramePhase::AfterRoutines, [this] { UpdateAnimators(*world_); });
}

Engine::~Engine() {
  // Objects first: their teardown stops routines and tweens that the scheduler still holds.
  world_.reset();
  tweens().KillAll();
  AssetStore::Clear();
  if (gEngine == this) gEngine = nullptr;
}

Engine& Engine::Current() { return *gEngine; }
bool Engine::HasCurrent() { return gEngine != nullptr; }

void Engine::SetAudioDevice(std::unique_ptr<AudioDevice> device) {
  // The world first lets go of the old device, which goes with this assignment.
  world_->SetAudio(device.get());
  audio_ = std::move(device);
}

void Engine::AddSystem(FramePhase phase, System system) { systems_.emplace_back(phase, std::move(system)); }

void Engine::RunSystems(FramePhase phase) {
  for (auto& [p, s] : systems_)
    if (p == phase) s();
}

std::int64_t Engine::frame() const { return Time::frameCount(); }

void Engine::Step(float dt, const InputFrame& input) {
  Time::BeginFrame(dt);
  Input::BeginFrame(input);
  world_->ApplyPendingSceneLoad();
  RunSystems(FramePhase::Input);
  world_->RunFirstFrames();
  world_->RunFrames();
  routines_.Tick();
  tweens().Update(Time::deltaTime(), Time::unscaledDeltaTime());
  RunSystems(FramePhase::AfterRoutines);
  audio_->Update(Time::realtimeSinceStartup());
  world_->EndFrame();
}

}  // namespace engine
