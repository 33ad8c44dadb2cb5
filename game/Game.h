// The game screen: starts a game (scores, starting player, dashboard, music, fade-in), ends it
// when the table is cleared, and leaves to the home menu on the back button. RandomVO now and
// then plays a background voice-over; GameDevBuildOnly keeps an object only in development builds.
#pragma once

#include <memory>

#include "engine/core/Reflection.h"
#include "engine/ui/Widgets.h"
#include "game/Context.h"
#include "game/GameController.h"

class Board;
class Dashboard;

class Game final : public Context {
 public:
  engine::Ref<Board> board;
  engine::Ref<Dashboard> dashboard;
  GameController::GameType simulatedGameType = GameController::GameType::Singleplayer;
  int simulatedTableSetupIndex = 0;
  float timeoutAfterCleared = 0;
  float timeoutAfterClearedSingleplayer = 0;
  engine::Ref<engine::Image> background;

  void OnCreate() override;
  void OnFirstFrame() override;
  // The board's last card has left the table.
  void BoardCleared();
  void AndroidBackButtonDown() override;
  bool timeoutAfterClearedOngoing() const { return timeoutAfterClearedOngoing_; }

  static void Reflect(engine::TypeBuilder<Game>& t);

 private:
  void FadeOutToFinal();
  bool timeoutAfterClearedOngoing_ = false;
};

class RandomVO final : public engine::Component {
 public:
  engine::Ref<Game> game;
  float minPeriod = 0.5f;  // minutes
  float maxPeriod = 1;     // minutes
  std::shared_ptr<GameConfigSO> gameConfig;

  void OnCreate() override { SetNextPlaybackTime(); }
  void OnFrame() override;
  void SetNextPlaybackTime();
  void TriggerPlayback();
  float nextPlaybackTime() const { return nextPlaybackTime_; }

  static void Reflect(engine::TypeBuilder<RandomVO>& t);

 private:
  float nextPlaybackTime_ = 0;
};

// Something to look at while a cleared one-player table waits for the result screen: the object
// `cheer` (the child's avatar with stars, say), hidden in the scene, is shown once the pause
// begins. The two-player game has its winner highlight instead.
class ClearedTableCheer final : public engine::Component {
 public:
  engine::Ref<Game> game;
  engine::Ref<engine::SceneObject> cheer;

  void OnFrame() override;

  static void Reflect(engine::TypeBuilder<ClearedTableCheer>& t);
};

class GameDevBuildOnly final : public engine::Component {
 public:
  void OnShow() override;
};
