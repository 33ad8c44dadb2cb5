// The score panels of the two-player game: the score and turn marker of each slot, redrawn only
// where something changed, and the winner highlight of a cleared table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Dims the panel of the player who waits, so that both children see at a glance whose turn it
// is: the panel's pictures and text take `dimColor` (their own alpha kept) while the other slot
// plays, and come back when the turn does or the table is cleared. The turn marker keeps its
// own colours.
class WaitingDim final : public engine::Component {
 public:
  engine::Ref<DashboardPlayer> player;
  engine::Color dimColor{0.62f, 0.62f, 0.62f, 1};
  float duration = 0.25f;  // seconds of the change

  void OnFrame() override;
  // How far the panel is dimmed, 0 (not) to 1 (fully).
  float amount() const { return amount_; }

  static void Reflect(engine::TypeBuilder<WaitingDim>& t);

 private:
  void Apply();
  float amount_ = 0;
  bool collected_ = false;
  std::vector<std::pair<engine::Ref<engine::Graphic>, engine::Color>> pictures_;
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
