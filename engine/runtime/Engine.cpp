// The engine's frame.
#include "engine/runtime/Engine.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
#include "engine/runtime/detail/Loaders.h"
#include "engine/ui/Ui.h"

namespace engine {

namespace {
Engine* gEngine = nullptr;

// The master volume of whatever device the engine plays through now.
class DeviceVolume final : public ListenerVolume {
 public:
  explicit DeviceVolume(Engine& engine) : engine_(engine) {}
  float Get() const override { return engine_.audio().MasterVolume(); }
  void Set(float volume) override { engine_.audio().SetMasterVolume(volume); }

 private:
  Engine& engine_;
};
}  // namespace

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
  world_ = std::make_unique<World>();
  // Silent and without a record until the program or a test installs another.
  SetAudioDevice(std::make_unique<RecordingAudioDevice>());
  world_->scenes().SetBuildList(options_.buildList);
  services_.SetVolume(std::make_unique<DeviceVolume>(*this));
  services_.SetPageCallReceiver([this](const PageCall& call) { DeliverPageCall(*world_, call); });
  gEngine = this;
  AddSystem(FramePhase::Input, [this] { pointer_.Dispatch(*world_); });
  // After the pointer: a tap or a mouse move this frame hides the ring before keys move it.
  AddSystem(FramePhase::Input, [this] { focus_.Update(*world_, pointer_); });
  AddSystem(FramePhase::AfterRoutines, [this] { UpdateAnimators(*world_); });
}

Engine::~Engine() {
  // Objects first: their teardown stops routines and tweens that the scheduler still holds.
  world_.reset();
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
  // The world first lets go of the old device, which goes with this assignment.
  world_->SetAudio(device.get());
  audio_ = std::move(device);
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
  // Answers and page calls that came in resume their routines in this frame's tick.
  services_.Poll();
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

double Engine::SecondsUntilUpkeep() const { return audio_->SecondsUntilUpdateNeeded(); }

void Engine::Upkeep(double secondsSinceLastFrame) {
  audio_->Update(Time::realtimeSinceStartup() + std::max(0.0, secondsSinceLastFrame));
}

void Engine::AddWakeQuery(WakeQuery query) { wakeQueries_.push_back(std::move(query)); }

void Engine::MarkInteractive() { interactive_ = true; }

}  // namespace engine
