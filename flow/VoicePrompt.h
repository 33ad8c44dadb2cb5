// A short spoken prompt each time its object appears (a group of the home menu: "play", "one or
// two children", "which table"), so that a child who cannot read yet hears what to choose. The
// prompts take turns in the order listed; the game's random sequence is left alone.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "game/VariationSet.h"

class VoicePrompt final : public engine::Component {
 public:
  AudioClipSet prompts;

  // Objects shown when their scene is created and hidden again in its first frame (groups not
  // yet wanted) stay silent: the prompt waits for the first frame.
  void OnFirstFrame() override;
  void OnShow() override;

  static void Reflect(engine::TypeBuilder<VoicePrompt>& t);

 private:
  void Speak();

  bool started_ = false;
  size_t next_ = 0;
};
