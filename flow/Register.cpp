// Registration of the menus' and the jingle's types.
#include "flow/Register.h"

#include "flow/Final.h"
#include "flow/Home.h"
#include "flow/Jingle.h"
#include "flow/ResultShow.h"
#include "flow/VoicePrompt.h"

// Registers the menu, result-screen, voice-prompt and jingle components with the engine by name.
// The names are written out by hand, so renaming a C++ class leaves its registered name as it was.
void RegisterFlowTypes() {
  engine::RegisterComponent<HomeUISet>("HomeUISet");
  engine::RegisterComponent<Home>("Home");
  engine::RegisterComponent<Final>("Final");
  engine::RegisterComponent<ResultPanel>("ResultPanel");
  engine::RegisterComponent<ResultShow>("ResultShow");
  engine::RegisterComponent<VoicePrompt>("VoicePrompt");
  engine::RegisterComponent<Tovana::Animation::Jingle>("Jingle");
  engine::RegisterComponent<Tovana::Animation::JingleAnimation>("JingleAnimation");
}
