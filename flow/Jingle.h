// The startup jingle: plays the station jingle (animation and sound) and then loads the next
// scene; a tap, a click or space skips it. JingleAnimation relays the animation's end event.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflection.h"

namespace Tovana::Animation {

class Jingle final : public engine::Component {
 public:
  enum class Playback : int32_t { DEFAULT = 0, DISABLED = 1, ALWAYS = 2 };

  Playback playback = Playback::DEFAULT;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::AudioSource> audioSource;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void PlayAfterDelay();
  void StopAnimation();
  void JingleComplete_AnimCallback() { StopAnimation(); }
  void LoadNextScene();

  static void Reflect(engine::TypeBuilder<Jingle>& t);

 private:
  bool stopped_ = false;
};

class JingleAnimation final : public engine::Component {
 public:
  void OnCreate() override;
  void Anim_JingleComplete();
  static void Reflect(engine::TypeBuilder<JingleAnimation>& t);

 private:
  engine::Ref<Jingle> jingle;
};

}  // namespace Tovana::Animation
