// The pop-in on show.
#include "toolkit/popin/PopInOnShow.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/TransformTweens.h"

// Replays a scale tween at each show, directly or after a delay routine that holds the object at
// scale zero. OnHide ends both the tween and the routine. The normal scale is captured only once,
// because a hide in mid-tween leaves a partial scale behind.
void PopInOnShow::OnShow() {
  if (!initialLocalScale) initialLocalScale = transform().localScale();
  if (preDelay > 0) {
    transform().SetLocalScale({0, 0, 0});
    delay_ = StartRoutine(PopInAfter(preDelay));
  } else {
    PopIn();
  }
}

void PopInOnShow::OnHide() {
  engine::KillTweens(transform());
  StopRoutine(delay_);
  delay_ = {};
}

engine::Routine PopInOnShow::PopInAfter(float seconds) {
  co_await engine::WaitForSecondsRealtime(seconds);
  delay_ = {};
  PopIn();
}

void PopInOnShow::PopIn() {
  // With a normal scale of 2 and startScale 0.9, this runs from 1.8 to 2.
  engine::TweenLocalScale(transform(), *initialLocalScale, duration)
      .From(*initialLocalScale * startScale)
      .SetEase(ease)
      .SetUpdate(true);
}

void PopInOnShow::Reflect(engine::TypeBuilder<PopInOnShow>& t) {
  t.Field("startScale", &PopInOnShow::startScale)
      .Field("duration", &PopInOnShow::duration)
      .Field("preDelay", &PopInOnShow::preDelay);
}

void RegisterPopInTypes() { engine::RegisterComponent<PopInOnShow>("PopInOnShow"); }
