// The result screen.
#include "flow/Final.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "flow/VeltPlayerApp.h"
#include "game/GameController.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"
#include "toolkit/sound/CommonSound.h"
#include "toolkit/util/EventTriggerExtensions.h"

using KopLib::CommonSound::CommonSound;
using KopLib::Music::Music;

// Wires the result screen's two buttons, picks and plays the closing voice line, and leaves for
// the home or the game scene. OnCreate attaches the click and hover handlers; OnFirstFrame then
// notes where the home button rests, chooses a voice set from the outcome held in GameController
// and starts the fade-in. The click and hover handlers all do nothing while screenFader is busy,
// so a tap during a fade is dropped.
void Final::OnCreate() {
  if (GameController::gameType == GameController::GameType::Unset) {
    engine::Log::Warning("Opening Game Scene directly in Editor, using simulated values.");
    GameController::ResetGameProgress();
  }
  buttonHome->onClick.AddListener([this] { HomeButtonOnClickHandler(); });
  buttonReplay->onClick.AddListener([this] { ReplayButtonOnClickHandler(); });
  // The wobble is optional: a button without an EventTrigger still takes clicks.
  if (auto* trigger = buttonHome->GetComponent<engine::EventTrigger>())
    EventTriggerExtensions::AddListener(
        trigger, engine::EventTriggerType::PointerEnter,
        [this](const engine::PointerEventData&) { HomeButtonHover(); });
  if (auto* trigger = buttonReplay->GetComponent<engine::EventTrigger>())
    EventTriggerExtensions::AddListener(
        trigger, engine::EventTriggerType::PointerEnter,
        [this](const engine::PointerEventData&) { ReplayButtonHover(); });
}

void Final::OnFirstFrame() {
  // HomeButtonHover returns to this position before each wobble and does nothing until it is
  // known.
  initialButtonHomePos = buttonHome->transform().position();
  AudioClipSet* set;
  if (auto w = GameController::WinnerPlayer()) {
    engine::Log::Info(engine::Format("WinnerPlayer is {0}.", *w));
    set = &SoundDatabase()->finalVOSet[static_cast<size_t>(*w)];
  } else {
    engine::Log::Info("WinnerPlayer is unset.");
    set = &SoundDatabase()->finalVOSet[static_cast<size_t>(engine::Random::Range(0, 2))];
  }
  // A winner's line after a tie, or "the bear wins" to a child who played alone, would say what
  // the screen does not show: the content's sets for those outcomes go first when it has them.
  // The pick above still happens, so that the game's random sequence stays as it was.
  SoundDatabaseSO& sounds = *SoundDatabase();
  // A one-player game takes its own set whoever won, a two-player tie takes the tie set, and a
  // two-player win keeps the winner's set. If the special set is empty, the pick above stands.
  if (GameController::gameType == GameController::GameType::Singleplayer) {
    if (!VariationSetExtensions::IsNullOrEmpty(&sounds.finalSingleplayerVOSet))
      set = &sounds.finalSingleplayerVOSet;
  } else if (!GameController::WinnerPlayer() &&
             !VariationSetExtensions::IsNullOrEmpty(&sounds.finalTieVOSet)) {
    set = &sounds.finalTieVOSet;
  }
  CommonSound::PlayVO(set->Random(true));
  screenFader->FadeIn();
}

void Final::HomeButtonOnClickHandler() {
  if (screenFader->Ongoing()) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  // The load sits in the fade's callback, which captures nothing and so does not depend on this
  // screen still existing.
  screenFader->FadeOut([] { VeltPlayerApp::Scenes::Home().Load(); });
  if (Music* music = Music::instance.get()) music->StopWithFadeOut();
}

void Final::ReplayButtonOnClickHandler() {
  if (screenFader->Ongoing()) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  // The game music goes on into the new game.
  screenFader->FadeOut([] { VeltPlayerApp::Scenes::Game().Load(); });
}

void Final::HomeButtonHover() {
  engine::Transform& tr = buttonHome->transform();
  // A wobble already running is left to finish, so moving the pointer in and out quickly does not
  // restart it.
  if (!initialButtonHomePos || engine::IsTweening(tr) || screenFader->Ongoing()) return;
  engine::KillTweens(tr);
  // Starting from the noted position keeps a leftover offset from adding up over repeated hovers.
  tr.SetPosition(*initialButtonHomePos);
  engine::TweenPunchLocalPosition(tr, {0, 10, 0}, 0.5f, 7, 1);
}

void Final::ReplayButtonHover() {
  engine::Transform& tr = buttonReplay->transform();
  if (engine::IsTweening(tr) || screenFader->Ongoing()) return;
  engine::KillTweens(tr);
  // Upright is the identity rotation, so this button needs no stored rest value as the home button
  // does.
  tr.SetRotation(engine::Quat{});
  engine::TweenPunchLocalRotation(tr, {0, 0, -15}, 0.5f, 7, 1);
}

void Final::Reflect(engine::TypeBuilder<Final>& t) {
  t.Base<Context>()
      .Field("buttonHome", &Final::buttonHome)
      .Required()
      .Field("buttonReplay", &Final::buttonReplay)
      .Required()
      .Op("HomeButtonOnClickHandler", &Final::HomeButtonOnClickHandler)
      .Op("ReplayButtonOnClickHandler", &Final::ReplayButtonOnClickHandler)
      .Order(Context::kExecutionOrder);
}
