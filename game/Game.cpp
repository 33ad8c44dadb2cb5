// The game screen controller and its companions.
#include "game/Game.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/UiTweens.h"
#include "flow/VeltPlayerApp.h"
#include "game/Board.h"
#include "game/Dashboard.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"
#include "toolkit/sound/CommonSound.h"
#include "toolkit/util/ComponentExtensions.h"

using KopLib::CommonSound::CommonSound;
using KopLib::Music::Music;
using KopLib::Music::MusicTrack;

void Game::OnCreate() {
  // The scene's number may name no game (or Unset, which would leave the screen half in a game
  // and the result screen taking it for a scene opened on its own): the one-player game, the
  // field's own default, is simulated instead.
  using GameType = GameController::GameType;
  if (simulatedGameType != GameType::Singleplayer && simulatedGameType != GameType::Multiplayer) {
    engine::Log::Error(
        engine::Format("Content error in scenes/{0}.json: {1} > Game > simulatedGameType: {2} is "
                       "neither 1 (one player) nor 2 (two players); the one-player game is "
                       "simulated.",
                       engine::World::Current().scenes().activeScene().name, object()->name(),
                       static_cast<int>(simulatedGameType)));
    simulatedGameType = GameType::Singleplayer;
  }
  // A game type that is already set wins over the simulated fields. They are corrected above in
  // any case, so gameType cannot still be Unset after this step.
  if (GameController::gameType == GameController::GameType::Unset) {
    engine::Log::Warning("Opening Game Scene directly in Editor, using simulated values.");
    GameController::gameType = simulatedGameType;
    GameController::tableSetupIndex = simulatedTableSetupIndex;
  }
}

// The scores are reset and the starting player picked before the dashboard is drawn, because its
// panels read both from GameController. In the other order they would show the previous game's
// values until the next update.
void Game::OnFirstFrame() {
  GameController::ResetGameProgress();
  GameController::PickStartingPlayer();
  dashboard->UpdateLayout();
  dashboard->UpdateVisualStates();
  if (Music* music = Music::instance.get()) music->Play(MusicTrack::Game);
  if (VeltPlayerApp::Scenes::Startup().WasPrevious())
    screenFader->FadeInFromWhite();
  else
    screenFader->FadeIn();
}

void Game::BoardCleared() {
  // A running fade means the screen is already being left, and a running pause means the ending
  // has begun. Going on in either case would schedule a second change to the result screen.
  if (screenFader->Ongoing() || timeoutAfterClearedOngoing_) return;
  if (GameController::gameType == GameController::GameType::Multiplayer) {
    // -1 matches neither slot, so the update that follows fades out the marker of the player whose
    // turn it was, and WaitingDim brings the waiting panel back to full colour. It has to be set
    // before UpdateVisualStates, which compares against it.
    GameController::activePlayer = -1;
    dashboard->UpdateVisualStates();
    dashboard->WinnerHighlight();
  }
  // The shorter name is overwritten for good, so the background fade and the pause below both use
  // the one-player value. WinnerHighlight reads the same field, but runs in the two-player game,
  // where it is left as set.
  if (GameController::gameType == GameController::GameType::Singleplayer)
    timeoutAfterCleared = timeoutAfterClearedSingleplayer;
  if (background)
    engine::TweenColorAlpha(background.get(), 0, timeoutAfterCleared * 0.5f)
        .SetEase(engine::Ease::InOutCubic);
  // Stays true from here on: it turns away the back button and repeated calls during the pause,
  // and it is what ClearedTableCheer waits for.
  timeoutAfterClearedOngoing_ = true;
  ComponentExtensions::Invoke(
      this, [this] { FadeOutToFinal(); }, timeoutAfterCleared);
}

void Game::FadeOutToFinal() {
  screenFader->FadeOut([] { VeltPlayerApp::Scenes::Final().Load(); });
}

void Game::AndroidBackButtonDown() {
  // Once the pause has begun, the way to the result screen is fixed; a press accepted here would
  // start a fade to the home menu while FadeOutToFinal is still due.
  if (screenFader->Ongoing() || timeoutAfterClearedOngoing_) return;
  CommonSound::PlayFX(SoundDatabase()->uiClick);
  screenFader->FadeOut([] { VeltPlayerApp::Scenes::Home().Load(); });
  if (Music* music = Music::instance.get()) music->StopWithFadeOut();
}

void Game::Reflect(engine::TypeBuilder<Game>& t) {
  t.Base<Context>()
      .Field("board", &Game::board)
      .Required()
      .Field("dashboard", &Game::dashboard)
      .Required()
      .Field("simulatedGameType", &Game::simulatedGameType)
      .Field("simulatedTableSetupIndex", &Game::simulatedTableSetupIndex)
      .Field("timeoutAfterCleared", &Game::timeoutAfterCleared)
      .Field("timeoutAfterClearedSingleplayer", &Game::timeoutAfterClearedSingleplayer)
      .Field("background", &Game::background)
      .Order(Context::kExecutionOrder);
}

// ---- RandomVO ----

void RandomVO::SetNextPlaybackTime() {
  // The periods are in minutes and the clock in seconds: the defaults 0.5 and 1 give a moment 30
  // to 60 seconds from now.
  nextPlaybackTime_ = static_cast<float>(engine::Time::time()) +
                      engine::Random::Range(minPeriod * 60, maxPeriod * 60);
  // OnFrame watches the clock: a still board must still get a frame then.
  object()->world().RequestFrameAt(nextPlaybackTime_);
}

void RandomVO::OnFrame() {
  if (engine::Time::time() > nextPlaybackTime_) TriggerPlayback();
}

void RandomVO::TriggerPlayback() {
  // The next time is set before the checks that may skip this one. A voice-over suppressed by
  // other speech or a fade is therefore dropped until the next random moment, instead of being
  // retried on the following frame.
  SetNextPlaybackTime();
  if (CommonSound::VOChannelIsPlaying()) return;
  if (game && game->screenFader && game->screenFader->Ongoing()) return;
  CommonSound::PlayVO(gameConfig->soundDatabase->gameRandomBgVOSet.Random(true));
}

void RandomVO::Reflect(engine::TypeBuilder<RandomVO>& t) {
  t.Field("game", &RandomVO::game)
      .Field("minPeriod", &RandomVO::minPeriod)
      .Field("maxPeriod", &RandomVO::maxPeriod)
      .Field("gameConfig", &RandomVO::gameConfig)
      .Required();
}

// ---- ClearedTableCheer ----

void ClearedTableCheer::OnFrame() {
  // Once the cheer is active this returns early, so it is switched on a single time. The field is
  // optional, and a scene without a cheer does nothing here.
  if (!game || !cheer || cheer->activeSelf()) return;
  if (game->timeoutAfterClearedOngoing() &&
      GameController::gameType == GameController::GameType::Singleplayer)
    cheer->SetActive(true);
}

void ClearedTableCheer::Reflect(engine::TypeBuilder<ClearedTableCheer>& t) {
  t.Field("game", &ClearedTableCheer::game).Required().Field("cheer", &ClearedTableCheer::cheer);
}

// ---- GameDevBuildOnly ----

void GameDevBuildOnly::OnShow() { object()->SetActive(engine::Application::isDevelopmentBuild()); }
