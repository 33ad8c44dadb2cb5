// The startup jingle.
#include "flow/Jingle.h"

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Tovana::Animation {

void Jingle::OnCreate() {
  animator = object()->GetComponentInChildren<engine::Animator>(true);
  audioSource = object()->GetComponentInChildren<engine::AudioSource>(true);
  engine::Time::setTimeScale(1);
}

void Jingle::OnFirstFrame() {
  bool play =
      playback == Playback::ALWAYS || (playback == Playback::DEFAULT &&
                                       engine::Application::platform() != engine::Platform::Editor);
  if (play)
    Invoke("PlayAfterDelay", 0.1f);
  else
    LoadNextScene();
}

void Jingle::OnFrame() {
  using engine::Input;
  // A lifted finger skips everywhere: a touch screen on a desktop or in a browser reports a touch
  // as a touch only, never also as a mouse button.
  const bool lifted =
      Input::touchCount() > 0 && Input::GetTouch(0).phase == engine::TouchPhase::Ended;
  bool skip = lifted;
  if (!engine::Application::isMobile())
    skip = skip || Input::GetMouseButtonUp(0) || Input::GetKeyUp(engine::Key::Space);
  if (skip) StopAnimation();
}

void Jingle::PlayAfterDelay() {
  if (animator) animator->Play("Jingle");
  if (audioSource) audioSource->Play();
}

void Jingle::StopAnimation() {
  // A skip and the end event can come in the same frame: the next scene is asked for once.
  if (stopped_) return;
  stopped_ = true;
  CancelInvoke();
  if (audioSource) audioSource->Stop();
  if (animator) animator->Stop();
  LoadNextScene();
}

void Jingle::LoadNextScene() {
  auto& scenes = engine::World::Current().scenes();
  scenes.Load(scenes.activeScene().buildIndex + 1);
}

void Jingle::Reflect(engine::TypeBuilder<Jingle>& t) {
  t.Field("playback", &Jingle::playback)
      .Op("PlayAfterDelay", &Jingle::PlayAfterDelay)
      .Op("StopAnimation", &Jingle::StopAnimation)
      .Op("JingleComplete_AnimCallback", &Jingle::JingleComplete_AnimCallback);
}

void JingleAnimation::OnCreate() { jingle = object()->GetComponentInParent<Jingle>(); }

void JingleAnimation::Anim_JingleComplete() {
  if (jingle) jingle->StopAnimation();
}

void JingleAnimation::Reflect(engine::TypeBuilder<JingleAnimation>& t) {
  t.Op("Anim_JingleComplete", &JingleAnimation::Anim_JingleComplete);
}

}  // namespace Tovana::Animation
