// The score panels of the two-player game: the score and turn marker of each slot, redrawn only
// where something changed, and the winner highlight of a cleared table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Widgets.h"

class Game;

class DashboardPlayer final : public engine::Component {
 public:
  engine::Ref<engine::Text> scoreValue;
  engine::Ref<engine::Image> activeTurnIndicator;
  engine::Ref<engine::Image> visual;
  int playerIndex = 0;

  void UpdateVisualState();
  void Hide(float duration, float preDelay);
  void CenterHorizontally(float duration, float preDelay);

  static void Reflect(engine::TypeBuilder<DashboardPlayer>& t);

 private:
  std::optional<std::string> lastScoreVal;
  std::optional<bool> lastPlayerActiveVal;
  bool slotErrorLogged_ = false;
};

class Dashboard final : public engine::Component {
 public:
  engine::Ref<Game> game;
  std::array<engine::Ref<DashboardPlayer>, 2> dashboardPlayer;  // by player slot

  // Panels shown in the two-player game only.
  void UpdateLayout();
  void UpdateVisualStates();
  void WinnerHighlight();

  static void Reflect(engine::TypeBuilder<Dashboard>& t);
};
