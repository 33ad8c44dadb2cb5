// The home menu and its button groups.
#include "flow/Home.h"

#include "engine/core/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiTweens.h"
#include "flow/VeltPlayerApp.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"
#include "toolkit/popin/PopInOnShow.h"
#include "toolkit/sound/CommonSound.h"

using KopLib::CommonSound::CommonSound;
using KopLib::Music::Music;

// ---- HomeUISet ----

void HomeUISet::Introduce() {
  // present_ has three states: empty until the first call, then true or false. An empty optional
  // equals neither, so the first Introduce, Hide or HideImmediate goes through whatever active
  // state the scene was authored with.
  if (present_ == true) return;
  // A fade-out still running from a Hide just before would deactivate the group once it ends.
  engine::KillTweens(canvasGroup.get());
  // A fade-out cut short leaves a partial alpha and a finished one leaves 0, so the group is made
  // opaque before it is shown.
  canvasGroup->SetAlpha(1);
  object()->SetActive(true);
  engine::KillTweens(transform());
  for (auto& b : buttons) {
    if (!b) continue;
    // The sign is random for each button: 0.7 gives -5 degrees, 0.3 gives 5. The tween then swings
    // the button upright.
    float tilt = engine::Random::Value() > 0.5f ? -5.0f : 5.0f;
    b->transform().SetLocalRotation(engine::Quat::Euler(0, 0, tilt));
    engine::TweenRotate(b->transform(), engine::Quat{}, 0.25f).SetEase(engine::Ease::OutCubic);
  }
  present_ = true;
}

void HomeUISet::Hide() {
  if (present_ == false) return;
  engine::KillTweens(transform());
  // The callback holds the scene object rather than this component, and checks it, because the
  // object may be gone by the time the fade ends.
  engine::Ref<engine::SceneObject> self = object();
  engine::TweenCanvasGroupAlpha(canvasGroup.get(), 0, 0.15f).OnComplete([self] {
    if (self) self->SetActive(false);
  });
  // Changed at once, not when the fade ends, so that an Introduce during the fade is let through
  // and can cancel it.
  present_ = false;
}

void HomeUISet::HideImmediate() {
  if (present_ == false) return;
  engine::KillTweens(transform());
  object()->SetActive(false);
  present_ = false;
}

void HomeUISet::TogglePresence(bool switchTo) {
  if (switchTo)
    Introduce();
  else
    Hide();
}

void HomeUISet::Reflect(engine::TypeBuilder<HomeUISet>& t) {
  t.Field("canvasGroup", &HomeUISet::canvasGroup).Required().Field("buttons", &HomeUISet::buttons);
}

// ---- Home ----

void Home::OnCreate() {
  buttonPlay->onClick.AddListener([this] { MainPlayButtonOnClickHandler(); });
  buttonSingleplayer->onClick.AddListener(
      [this] { GameTypeButtonOnClickHandler(GameController::GameType::Singleplayer); });
  buttonMultiplayer->onClick.AddListener(
      [this] { GameTypeButtonOnClickHandler(GameController::GameType::Multiplayer); });
  buttonTableSmall->onClick.AddListener([this] { TableSetupButtonOnClickHandler(0); });
  buttonTableMedium->onClick.AddListener([this] { TableSetupButtonOnClickHandler(1); });
  buttonTableLarge->onClick.AddListener([this] { TableSetupButtonOnClickHandler(2); });
  // The screen is covered from creation, before OnFirstFrame starts the fade-in. The colour has to
  // match the fade chosen there by the same test: white after the startup scene, the default
  // colour otherwise.
  if (VeltPlayerApp::Scenes::Startup().WasPrevious())
    screenFader->SetOpaque(engine::Color::White());
  else
    screenFader->SetOpaque(screenFader->defaultFadeColor);
}

void Home::OnFirstFrame() {
  if (Music* music = Music::instance.get()) music->Play(KopLib::Music::MusicTrack::Home);
  if (auto* pop = buttonPlay->GetComponent<PopInOnShow>()) pop->preDelay = 0;
  // The play button's delay is cleared first, before this shows the main group.
  SetMainState();
  if (VeltPlayerApp::Scenes::Startup().WasPrevious())
    screenFader->FadeInFromWhite();
  else
    screenFader->FadeIn();
  // Started after the fade-in is requested; any earlier, the routine could find the fader idle and
  // announce the menu too soon.
  StartRoutine(AnnounceWhenTappable());
}

// Looks once per frame until the fade is over. screenFader is tested on each pass because it may
// be destroyed between frames.
engine::Routine Home::AnnounceWhenTappable() {
  // The buttons refuse taps while the screen fades (see the click handlers).
  while (screenFader && screenFader->Ongoing()) co_await engine::NextFrame();
  if (state_ == State::Main) engine::Engine::Current().MarkInteractive();
}

void Home::SetMainState() {
  // Sets the state directly instead of calling SwitchState, since on entry the other two groups
  // must vanish without a fade.
  state_ = State::Main;
  mainSet->Introduce();
  gameTypeSet->HideImmediate();
  tableSetupSet->HideImmediate();
}

void Home::SwitchState(State newState) {
  if (newState == state_) return;
  // Every group is told on every switch, and present_ makes a repeated call do nothing. From Main
  // to GameType, mainSet fades out, gameTypeSet comes in and tableSetupSet, already hidden,
  // returns at once. LeavingToGame matches no group, so all are hidden.
  newState == State::Main ? mainSet->Introduce() : mainSet->Hide();
  newState == State::GameType ? gameTypeSet->Introduce() : gameTypeSet->Hide();
  newState == State::TableSetup ? tableSetupSet->Introduce() : tableSetupSet->Hide();
  state_ = newState;
}

void Home::MainPlayButtonOnClickHandler() {
  // The state test is needed because a hidden group stays active during its 0.15 second fade: a
  // second tap on play finds GameType and is dropped.
  if (screenFader->Ongoing() || state_ != State::Main) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  SwitchState(State::GameType);
}

void Home::GameTypeButtonOnClickHandler(GameController::GameType gameType) {
  if (screenFader->Ongoing() || state_ != State::GameType) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  GameController::gameType = gameType;
  SwitchState(State::TableSetup);
}

void Home::TableSetupButtonOnClickHandler(int tableSetupIndex) {
  if (screenFader->Ongoing() || state_ != State::TableSetup) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  GameController::tableSetupIndex = tableSetupIndex;
  // No button handler accepts this state, so a further tap cannot change the chosen table.
  SwitchState(State::LeavingToGame);
  screenFader->FadeOut([] { VeltPlayerApp::Scenes::Game().Load(); });
  if (Music* music = Music::instance.get()) music->StopWithFadeOut();
}

void Home::AndroidBackButtonDown() {
  if (screenFader->Ongoing()) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  switch (state_) {
    case State::Main:
      // The state stays Main, so the first group is still showing when the application returns.
      VeltPlayerApp::Exit();
      break;
    case State::GameType:
      SwitchState(State::Main);
      break;
    case State::TableSetup:
      SwitchState(State::GameType);
      break;
    // There is no group to step back to here, so only the click sound is heard.
    case State::Unset:
    case State::LeavingToGame:
      break;
  }
}

void Home::Reflect(engine::TypeBuilder<Home>& t) {
  t.Base<Context>()
      .Field("mainSet", &Home::mainSet)
      .Required()
      .Field("buttonPlay", &Home::buttonPlay)
      .Required()
      .Field("gameTypeSet", &Home::gameTypeSet)
      .Required()
      .Field("buttonSingleplayer", &Home::buttonSingleplayer)
      .Required()
      .Field("buttonMultiplayer", &Home::buttonMultiplayer)
      .Required()
      .Field("tableSetupSet", &Home::tableSetupSet)
      .Required()
      .Field("buttonTableSmall", &Home::buttonTableSmall)
      .Required()
      .Field("buttonTableMedium", &Home::buttonTableMedium)
      .Required()
      .Field("buttonTableLarge", &Home::buttonTableLarge)
      .Required()
      .Order(Context::kExecutionOrder);
}
