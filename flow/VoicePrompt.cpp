// The spoken prompt of a menu group.
#include "flow/VoicePrompt.h"

#include "engine/core/SceneObject.h"
#include "toolkit/sound/CommonSound.h"

// Speaks a menu group's prompts in turn, one per showing; a show before the first frame is left to
// OnFirstFrame, which speaks if the object is active.
void VoicePrompt::OnFirstFrame() {
  started_ = true;
  if (object()->activeInHierarchy()) Speak();
}

void VoicePrompt::OnShow() {
  if (started_) Speak();
}

void VoicePrompt::Speak() {
  if (prompts.items.empty()) return;
  // With three prompts the picks run 0, 1, 2, then 0 again.
  KopLib::CommonSound::CommonSound::PlayVO(prompts.items[next_ % prompts.items.size()]);
  ++next_;
}

void VoicePrompt::Reflect(engine::TypeBuilder<VoicePrompt>& t) {
  t.Field("prompts", &VoicePrompt::prompts);
}
