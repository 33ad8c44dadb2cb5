// The progress state of the game in progress.
#include "game/GameController.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace {

// The board, the cards and the final screen index two-element arrays with the active slot, so
// anything but 0 or 1 is treated as "no active player" rather than carried on.
bool IsSlot(int32_t slot) { return slot == 0 || slot == 1; }

}  // namespace

std::optional<int32_t> GameController::WinnerPlayer() {
  if (!score) return std::nullopt;
  const std::array<int32_t, 2>& s = *score;
  if (s[0] == s[1]) return std::nullopt;
  return s[0] < s[1] ? 1 : 0;
}

void GameController::ResetGameProgress() { score = std::array<int32_t, 2>{0, 0}; }

void GameController::PickStartingPlayer() {
  if (!IsSlot(activePlayer)) {
    activePlayer = gameType == GameType::Multiplayer ? engine::Random::Range(0, 2) : 0;
  } else {
    activePlayer = 1 - activePlayer;
  }
  engine::Log::Info(engine::Format("activePlayer set to {0}", activePlayer));
}

void GameController::SwitchActivePlayer() {
  if (gameType == GameType::Multiplayer && IsSlot(activePlayer)) activePlayer = 1 - activePlayer;
  engine::Log::Info(engine::Format("activePlayer is now {0}", activePlayer));
}

void GameController::ResetForTests() {
  gameType = GameType::Unset;
  tableSetupIndex = 0;
  score.reset();
  activePlayer = -1;
}
