// The engine's frame: owns the world, the routine scheduler, the tween manager and the pointer's
// state, and runs one frame in the order LIFECYCLE.md gives. Modules with per-frame work
// (pointer dispatch, animation, audio, services) plug in as systems at a fixed phase, so the
// frame itself stays one short function. Between frames it tells the main loop when it next needs
// one, so that a still screen costs nothing.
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
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/PointerDispatch.h"

namespace engine {

enum class FramePhase {
  Input,          // after the input of the frame is in (pointer dispatch to colliders and widgets)
  Services,       // before routines resume: platform services hand over what has arrived, so a
                  // request answered now resumes its routine in this same frame
  AfterRoutines,  // after routines have resumed (tweens run here, then animation controllers)
};

class Engine final {
 public:
  struct Options {
    std::string contentDir = "content";
    std::uint32_t seed = 1;
    std::vector<std::string> buildList;
  };
  // A fresh run: the clock, the input, the random generator and the asset store start over.
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine in use; Current() ends the program with a reason when there is none.
  static Engine& Current();
  static bool HasCurrent();

  World& world() { return *world_; }
  RoutineScheduler& routines() { return routines_; }
  TweenManager& tweens() { return tweens_.manager(); }
  // The platform's services (defaults until a backend installs its own); polled every frame
  // before routines resume.
  Services& services() { return services_; }
  PointerDispatcher& pointer() { return pointer_; }
  // The keyboard's focus over what a tap could reach (its ring is drawn over the scene).
  FocusNavigator& focus() { return focus_; }

  // The device the audio sources play through (a recording one until the program installs a
  // real one).
  AudioDevice& audio() { return *audio_; }
  void SetAudioDevice(std::unique_ptr<AudioDevice> device);

  using System = std::function<void()>;
  void AddSystem(FramePhase phase, System system);

  // One frame of `unscaledDeltaSeconds` real time with this frame's input.
  void Step(float unscaledDeltaSeconds, const InputFrame& input);
  std::int64_t frame() const;

  // Seconds of real time, from the clock of the last frame, until the engine needs its next
  // frame: 0 while anything moves frame by frame (a tween, an animator, a routine waiting for
  // the next frame, a scene load, a first frame to run, a wake query that says so), and after a
  // frame that changed what is shown (so that code reading the scene from OnFrame before the
  // change was made sees it in one more frame); the time
  // of the earliest wait (routines, requested frames, wake queries) otherwise; infinity when
  // only input can change anything. Game-time waits are turned into real time by the time
  // scale (and never come at a scale of 0).
  double SecondsUntilNextFrame();
  // For a module with work of its own between frames (a request in flight, music to stream):
  // returns the seconds of real time until it needs a frame, as above.
  using WakeQuery = std::function<double()>;
  void AddWakeQuery(WakeQuery query);
  // Between frames, while nothing moves: how long the devices can go without upkeep, and that
  // upkeep (streamed sound topped up), which steps no frame and changes nothing on screen.
  double SecondsUntilUpkeep() const;
  void Upkeep(double secondsSinceLastFrame);

  // The system says the program now takes input as a child would use it (its first screen is
  // up and no fade is running). The first call counts; later ones do nothing.
  void MarkInteractive();
  bool interactive() const { return interactive_; }

 private:
  Options options_;
  RoutineScheduler routines_;
  ScopedScheduler routinesInstalled_{routines_};
  ScopedTweenManager tweens_;
  PointerDispatcher pointer_;
  FocusNavigator focus_;
  std::unique_ptr<AudioDevice> audio_;
  // After the scheduler: destroyed before it, so requests still waiting can wake their routines.
  Services services_;
  std::unique_ptr<World> world_;
  std::vector<std::pair<FramePhase, System>> systems_;
  std::vector<WakeQuery> wakeQueries_;
  bool interactive_ = false;
  bool changedInLastStep_ = false;
  void RunSystems(FramePhase phase);
};

}  // namespace engine
