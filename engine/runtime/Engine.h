// The engine's frame: owns the world, the routine scheduler and the tween manager, and runs one
// frame in the order LIFECYCLE.md gives. Modules with per-frame work (pointer dispatch,
// animation, audio, drawing) plug in as systems at a fixed phase, so the frame itself stays one
// short function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/services/Services.h"
#include "engine/tween/Tween.h"

namespace engine {

enum class FramePhase {
  Input,           // after the input of the frame is in (pointer dispatch to colliders and widgets)
  AfterRoutines,   // after routines have resumed (tweens run here, then animation controllers)
};

class Engine final {
 public:
  struct Options {
    std::string contentDir = "content";
    std::uint32_t seed = 1;
    std::vector<std::string> buildList;
  };
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  World& world() { return *world_; }
  RoutineScheduler& routines() { return routines_; }
  TweenManager& tweens() { return tweens_.manager(); }
  // The platform's services (defaults until a backend installs its own); polled every frame
  // before routines resume.
  Services& services() { return services_; }

  // The device the audio sources play through (a recording one until the program installs a
  // real one).
  AudioDevice& audio() { return *audio_; }
  void SetAudioDevice(std::unique_ptr<AudioDevice> device);

  using System = std::function<void()>;
  void AddSystem(FramePhase phase, System system);

  // One frame of `unscaledDeltaSeconds` real time with this frame's input.
  void Step(float unscaledDeltaSeconds, const InputFrame& input);
  std::int64_t frame() const;

 private:
  Options options_;
  RoutineScheduler routines_;
  ScopedScheduler routinesInstalled_{routines_};
  ScopedTweenManager tweens_;
  std::unique_ptr<AudioDevice> audio_;
  // After the scheduler: destroyed before it, so requests still waiting can wake their routines.
  Services services_;
  std::unique_ptr<World> world_;
  std::vector<std::pair<FramePhase, System>> systems_;
  void RunSystems(FramePhase phase);
};

}  // namespace engine
