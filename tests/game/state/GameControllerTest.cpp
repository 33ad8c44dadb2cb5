// Game progress state: the winner, the starting slot over a run of games, passing the turn, and
// the log lines that go with them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/GameController.h"

namespace {

using GameType = GameController::GameType;

// GameController keeps its state in static members, so it outlives a test. The fixture clears it
// on both sides of each test and gives every test the same random sequence to start from.
class GameControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    GameController::ResetForTests();
    engine::Random::Seed(1234);
  }
  // Clearing again here keeps the last test's slot and scores from reaching whatever test runs
  // next in the same process.
  void TearDown() override { GameController::ResetForTests(); }

  // What the game screen does on its first frame.
  static int StartGame(GameType type) {
    // The order matters: the type has to be set before the pick, which goes by it. The slot of the
    // previous game is deliberately not cleared here, because the pick reads it to alternate.
    GameController::gameType = type;
    GameController::ResetGameProgress();
    GameController::PickStartingPlayer();
    return GameController::activePlayer;
  }

  // Built with the fixture, so it is already capturing when SetUp runs; tests that count lines
  // after several calls clear it first.
  engine::LogCapture log;
};

TEST_F(GameControllerTest, FreshRunHasNoGameNoScoresAndNoActivePlayer) {
  EXPECT_EQ(GameController::gameType, GameType::Unset);
  EXPECT_EQ(GameController::tableSetupIndex, 0);
  EXPECT_FALSE(GameController::score.has_value());
  EXPECT_EQ(GameController::activePlayer, -1);
  EXPECT_EQ(GameController::WinnerPlayer(), std::nullopt);  // no scores yet: no winner
  // Pins the numeric values, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int32_t>(GameType::Singleplayer), 1);
  EXPECT_EQ(static_cast<int32_t>(GameType::Multiplayer), 2);
}

TEST_F(GameControllerTest, WinnerIsTheHigherScoreAndNoneOnATie) {
  struct Case {
    std::array<int32_t, 2> score;
    std::optional<int32_t> winner;
  };
  // The winner is the index of the higher score: 2 : 5 gives slot 1. A tie at 0 : 0 gives none,
  // just as a run without scores does.
  const Case cases[] = {{{3, 3}, std::nullopt}, {{0, 0}, std::nullopt}, {{2, 5}, 1}, {{5, 2}, 0}};
  for (const Case& c : cases) {
    GameController::score = c.score;
    EXPECT_EQ(GameController::WinnerPlayer(), c.winner) << c.score[0] << " : " << c.score[1];
  }
}

TEST_F(GameControllerTest, ResetGameProgressReplacesTheScoresAndLeavesTheRest) {
  GameController::gameType = GameType::Multiplayer;
  GameController::tableSetupIndex = 2;
  GameController::activePlayer = 1;
  GameController::score = std::array<int32_t, 2>{4, 7};
  GameController::ResetGameProgress();
  ASSERT_TRUE(GameController::score.has_value());
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(*GameController::score, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(GameController::gameType, GameType::Multiplayer);
  EXPECT_EQ(GameController::tableSetupIndex, 2);
  // The slot has to survive, since the next pick derives the starting slot from it.
  EXPECT_EQ(GameController::activePlayer, 1);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GameControllerTest, OnePlayerGamesAlternateSlotsFromZero) {
  // Over several seeds, so that a random draw cannot pass for the fixed first slot.
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    GameController::ResetForTests();
    engine::Random::Seed(seed);
    log.Clear();
    std::vector<int> slots;
    // There is no reset between the three games, so each start sees the slot of the one before: -1
    // gives 0, 0 gives 1, 1 gives 0.
    for (int game = 0; game < 3; ++game) slots.push_back(StartGame(GameType::Singleplayer));
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 0})) << "seed " << seed;
    EXPECT_EQ(log.Count("activePlayer set to 0", engine::LogLevel::Info), 2);
    EXPECT_EQ(log.Count("activePlayer set to 1", engine::LogLevel::Info), 1);
  }
}

TEST_F(GameControllerTest, FreshTwoPlayerGameDrawsTheStartingSlotFromTheSharedGenerator) {
  engine::Random::Seed(77);
  std::vector<int> expected;
  for (int i = 0; i < 1000; ++i) expected.push_back(engine::Random::Range(0, 2));

  // Rewinds the generator to replay the same 1000 draws. The runs match only if each start takes
  // exactly one draw and ResetForTests takes none; one extra draw would shift all later ones.
  engine::Random::Seed(77);
  int zeros = 0;
  for (int i = 0; i < 1000; ++i) {
    GameController::ResetForTests();
    int slot = StartGame(GameType::Multiplayer);
    ASSERT_EQ(slot, expected[i]) << "run " << i;
    zeros += slot == 0;
  }
  // Equal chance: about 500 of each.
  EXPECT_GT(zeros, 430);
  // The spread of 1000 even draws is about 16, so 70 either way is over four times that.
  EXPECT_LT(zeros, 570);
}

TEST_F(GameControllerTest, ClearedTwoPlayerTableDrawsAgainOnReplay) {
  StartGame(GameType::Multiplayer);
  // With 0 or 1 left here, the next start would take the other slot without drawing.
  GameController::activePlayer = -1;  // the game screen, once the table is cleared

  // Seeded only now, because the first start has already used a draw.
  engine::Random::Seed(5);
  int expected = engine::Random::Range(0, 2);
  engine::Random::Seed(5);
  EXPECT_EQ(StartGame(GameType::Multiplayer), expected);
}

TEST_F(GameControllerTest, GameLeftEarlyIsFollowedByTheOtherSlot) {
  for (int left : {0, 1}) {
    for (GameType next : {GameType::Multiplayer, GameType::Singleplayer}) {
      GameController::ResetForTests();
      StartGame(GameType::Multiplayer);
      // Overwrites the drawn slot, so both values are covered whatever the generator gave.
      GameController::activePlayer = left;  // the slot on turn when the back button was pressed
      EXPECT_EQ(StartGame(next), 1 - left) << "left with " << left;
    }
  }
}

TEST_F(GameControllerTest, SwitchPassesTheTurnOnlyInTwoPlayerGamesAndAlwaysLogs) {
  StartGame(GameType::Multiplayer);
  // The starting slot is drawn, so the expectations are relative to it.
  int first = GameController::activePlayer;
  log.Clear();
  GameController::SwitchActivePlayer();
  EXPECT_EQ(GameController::activePlayer, 1 - first);
  GameController::SwitchActivePlayer();
  EXPECT_EQ(GameController::activePlayer, first);
  EXPECT_EQ(log.Count(engine::Format("activePlayer is now {0}", 1 - first), engine::LogLevel::Info),
            1);
  EXPECT_EQ(log.Count(engine::Format("activePlayer is now {0}", first), engine::LogLevel::Info), 1);

  for (GameType other : {GameType::Singleplayer, GameType::Unset}) {
    GameController::gameType = other;
    GameController::activePlayer = 1;
    log.Clear();
    GameController::SwitchActivePlayer();
    EXPECT_EQ(GameController::activePlayer, 1);
    EXPECT_EQ(log.Count("activePlayer is now 1", engine::LogLevel::Info), 1);
    // Exactly one line in total, even though the turn did not move.
    EXPECT_EQ(log.Entries().size(), 1u);
  }
}

TEST_F(GameControllerTest, SlotOutsideZeroOrOneNeverBecomesAnIndex) {
  // Passing the turn with no active player must not make slot 2.
  GameController::gameType = GameType::Multiplayer;
  // The slot is still -1 from SetUp, and a plain 1 - slot would give 1 - (-1) = 2.
  GameController::SwitchActivePlayer();
  EXPECT_EQ(GameController::activePlayer, -1);
  EXPECT_TRUE(log.Has("activePlayer is now -1", engine::LogLevel::Info));

  // A stray value starts the game as if there had been no active player.
  for (int stray : {2, -5}) {
    // Alternating blindly would turn 2 into -1 and -5 into 6.
    GameController::activePlayer = stray;
    EXPECT_EQ(StartGame(GameType::Singleplayer), 0) << stray;
    // Set again because the one-player start has just replaced it with 0.
    GameController::activePlayer = stray;
    int slot = StartGame(GameType::Multiplayer);
    // The slot is drawn here, so only its range is fixed.
    EXPECT_TRUE(slot == 0 || slot == 1) << stray << " gave " << slot;
  }
}

}  // namespace
