// The progress state of the game in progress: game type, table size, scores and whose turn it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Process-wide state with no instance: it outlives every scene load for the whole run, and
// nothing stores it. Main thread only.
class GameController final {
 public:
  enum class GameType : int32_t { Unset = 0, Singleplayer = 1, Multiplayer = 2 };

  GameController() = delete;

  // Unset until the home menu chooses; the game and final screens read Unset as "this scene was
  // opened directly".
  static inline GameType gameType = GameType::Unset;
  // Index into the configuration's table setups (0, 1 or 2 from the home menu).
  static inline int32_t tableSetupIndex = 0;
  // (*score)[slot] is the number of pairs slot 0 or 1 has found. Empty (no scores at all) until
  // the first ResetGameProgress; the game and final screens reset it before anything reads it.
  static inline std::optional<std::array<int32_t, 2>> score;
  // The slot whose turn it is, 0 or 1; -1 before the first game and after a two-player game's
  // table has been cleared.
  static inline int32_t activePlayer = -1;

  // The slot with the higher score; no value on a tie (0 : 0 included) or without scores.
  static std::optional<int32_t> WinnerPlayer();

  // Fresh scores of 0 : 0; touches nothing else.
  static void ResetGameProgress();

  // With no active player, slot 0 starts, or in a two-player game a slot drawn from the shared
  // generator; otherwise the other slot starts, whatever the game type, so that a lone player
  // alternates slots from game to game. Logs "activePlayer set to N".
  static void PickStartingPlayer();

  // Passes the turn in a two-player game; in any other game the slot stays. Logs
  // "activePlayer is now N" either way.
  static void SwitchActivePlayer();

  // Back to the state at static initialisation. For tests, which need a fresh run each time;
  // the game itself never calls it.
  static void ResetForTests();
};
