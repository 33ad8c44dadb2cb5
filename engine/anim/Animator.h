// The Animator component: plays the states of an animator controller on its object, moves
// between them on triggers and clip ends, and fires the clips' events; and the per-frame update.
//
// Timing, in one place:
// - UpdateAnimators advances every shown animator once per frame by the frame's game time
//   (Time::deltaTime()) times the state's speed. A state that was just entered (Play, a trigger,
//   the end of the previous clip, being shown) starts at 0, and its first update already
//   advances it, as tweens do.
// - An update first takes at most one trigger transition: transitions are tried in the
//   controller's order, and the first whose trigger is set and whose "from" is the current state
//   (or "any") consumes its trigger and enters its state, restarting it if it is the current one.
//   A trigger with no transition from the current state stays set until a later state consumes
//   it or ResetTrigger clears it.
// - Then the clock moves, every tracked value is set to the clip at the new time, and the events
//   between the old time (excluded; included on a state's first update) and the new one fire, in
//   time order, each once per pass. A non-looping clip stops at its end, so an event at exactly
//   the end fires once; then the state's next state is entered with the time left over, or the
//   state holds its last pose (and IsPlaying() turns false).
// - A held or playing state keeps setting its tracked values every frame, so nothing else should
//   animate the same values; values its clip does not track are left alone. A value is only set
//   when it differs, so a held pose does not make the frame draw again.
// - Events call the operation on every component of the animator's own object that has it
//   (disabled ones included). When an event changes playback (Play, Stop, a new controller) or
//   hides the animator, the rest of that update is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class AnimationClip;
class AnimatorController;
class SpriteRenderer;
class World;
struct ClipEvent;

class Animator final : public Component {
 public:
  Animator() = default;
  ~Animator() override;

  // true: each time the animator is shown it starts the default state from 0. false: nothing
  // plays until Play, and a hidden animator resumes where it was when shown again.
  bool playOnShow = true;

  const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
  // Replaces the controller; playback starts over at its default state when playOnShow and the
  // animator is shown, else waits for Play. Set triggers stay set.
  void SetController(std::shared_ptr<AnimatorController> controller);

  // Enters the named state from time 0, also when it is the current one, and resumes after
  // Stop. An unknown name logs a warning and changes nothing.
  void Play(const std::string& state);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(std::string_view name) const;
  // Ends playback: no more sampling, events or transitions until Play (or being shown again
  // with playOnShow); the pose stays as it is.
  void Stop();
  // A state is current, not stopped, and (for a non-looping clip) has not reached its end.
  bool IsPlaying() const;
  // The current state's name, "" before any; kept after Stop.
  const std::string& currentState() const;
  // Time in the state over the clip's length: 0 at the start, 1 at the end of a non-looping
  // clip, past 1 for a clip that has looped (the whole part counts the loops).
  float normalizedTime() const;

  void OnShow() override;
  void OnHide() override;

  static void Reflect(TypeBuilder<Animator>& t);

 private:
  friend void UpdateAnimators(World& world);
  friend bool AnimatorsNeedFrames(const World& world);
  bool NeedsFrames() const;
  // Where one track of the current clip writes.
  struct Binding {
    Ref<Transform> transform;  // none when the track's path finds no object
    Ref<SpriteRenderer> renderer;
    // The rotation when the state was entered; Euler components the clip does not track
    // keep these values.
    Vec3 baseEuler;
  };

  void Update(float deltaSeconds);
  void Enter(int state);
  void Bind();
  void Sample(const AnimationClip& clip, float clipTime);
  // False when playback changed (or the animator was hidden) inside an event.
  bool FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom);
  bool CallEvent(const AnimationClip& clip, const ClipEvent& e, std::uint64_t generation);
  bool StillRunning(std::uint64_t generation) const;
  void WarnOnce(const std::string& key, const std::string& text);

  std::shared_ptr<AnimatorController> controller_;
  int state_ = -1;
  double time_ = 0;        // clip seconds since the state was entered
  bool fresh_ = false;     // entered, not yet updated: the first update's window includes 0
  bool finished_ = false;  // a non-looping clip reached its end and holds its last pose
  bool stopped_ = false;
  std::uint64_t generation_ = 0;  // changes whenever playback is restarted, replaced or stopped
  std::vector<std::string> triggers_;
  std::vector<Binding> bindings_;  // one per track of the current clip
  std::set<std::string> warned_;
};

// Advances every shown animator of the world by this frame's game time; the engine runs it once
// per frame, after routines and tweens.
void UpdateAnimators(World& world);
// Whether a shown animator of the world will change anything in the next update: a state is
// playing, was just entered, or a set trigger leads out of the current one. A held pose needs no
// frames.
bool AnimatorsNeedFrames(const World& world);

// Registers the Animator component and the loaders of clip and controller files.
void RegisterAnimTypes();

}  // namespace engine
