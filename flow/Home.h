// The home menu: play, then one or two players, then the table size, one button group at a
// time; the back button steps back through the groups and, from the first, sends the
// application to the background. HomeUISet is one group: shown with a wobble, hidden with a fade.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/ui/Widgets.h"
#include "game/Context.h"
#include "game/GameController.h"

class HomeUISet final : public engine::Component {
 public:
  engine::Ref<engine::CanvasGroup> canvasGroup;
  std::vector<engine::Ref<engine::Button>> buttons;

  void Introduce();
  void Hide();
  void HideImmediate();
  void TogglePresence(bool switchTo);
  std::optional<bool> present() const { return present_; }

  static void Reflect(engine::TypeBuilder<HomeUISet>& t);

 private:
  std::optional<bool> present_;
};

class Home final : public Context {
 public:
  enum class State : int32_t {
    Unset = 0,
    Main = 1,
    GameType = 2,
    TableSetup = 3,
    LeavingToGame = 4
  };

  engine::Ref<HomeUISet> mainSet;
  engine::Ref<engine::Button> buttonPlay;
  engine::Ref<HomeUISet> gameTypeSet;
  engine::Ref<engine::Button> buttonSingleplayer;
  engine::Ref<engine::Button> buttonMultiplayer;
  engine::Ref<HomeUISet> tableSetupSet;
  engine::Ref<engine::Button> buttonTableSmall;
  engine::Ref<engine::Button> buttonTableMedium;
  engine::Ref<engine::Button> buttonTableLarge;

  void OnCreate() override;
  void OnFirstFrame() override;
  void SetMainState();
  void SwitchState(State newState);
  void MainPlayButtonOnClickHandler();
  void GameTypeButtonOnClickHandler(GameController::GameType gameType);
  void TableSetupButtonOnClickHandler(int tableSetupIndex);
  void AndroidBackButtonDown() override;
  State state() const { return state_; }

  static void Reflect(engine::TypeBuilder<Home>& t);

 private:
  // Tells the engine once the menu takes taps: in its first group, with the fade-in over.
  engine::Routine AnnounceWhenTappable();

  State state_ = State::Unset;
};
