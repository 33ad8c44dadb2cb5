// The headless run inside the test: the built-in player's limit of frames counts per game, so a
// long run of games is never cut short, and a player that is stuck in one game still is.
#include <gtest/gtest.h>

#include "app/Program.h"
#include "engine/core/Log.h"
#include "tests/support/GameHarness.h"

namespace {

ProgramOptions ThreeGames() {
  ProgramOptions o;
  o.headless = true;
  o.autoplay = true;
  o.players = 1;
  o.table = 0;
  o.games = 3;
  return o;
}

// With this seed each game (the menus before it included) takes well under 1000 frames, and the
// three together well over.
constexpr long kLimit = 1000;

TEST(HeadlessRun, TheBuiltInPlayersFrameLimitCountsPerGame) {
  auto engine = testsupport::MakeGameEngine(3);
  engine->world().scenes().Load(0);
  engine::LogCapture log;
  HeadlessSettings settings;
  settings.autoplayFramesPerGame = kLimit;
  EXPECT_EQ(RunHeadless(*engine, ThreeGames(), settings), 0);
  EXPECT_EQ(log.CountContaining("Scene '3 Final' loaded"), 3);
  EXPECT_FALSE(log.Has("The built-in player did not finish its games."));
  EXPECT_GT(engine->frame(), kLimit);
}

TEST(HeadlessRun, APlayerStuckInAGameEndsTheRunWithAnError) {
  auto engine = testsupport::MakeGameEngine(3);
  engine->world().scenes().Load(0);
  engine::LogCapture log;
  HeadlessSettings settings;
  settings.autoplayFramesPerGame = 200;  // too few for the first game
  EXPECT_EQ(RunHeadless(*engine, ThreeGames(), settings), 1);
  EXPECT_TRUE(log.Has("The built-in player did not finish its games.", engine::LogLevel::Error));
  EXPECT_EQ(engine->frame(), 200);
}

}  // namespace
