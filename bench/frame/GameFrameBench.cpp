// Cost of the game screen on its largest table (two players): one whole frame (engine and
// system, headless, nothing drawn) with the table at rest and with every card turning, and the
// walk that turns the scene into a draw list.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/draw/DrawList.h"
#include "engine/render/Render.h"
#include "flow/BuildList.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/GameController.h"
#include "tests/support/GameHarness.h"

namespace {

constexpr int kLargestTable = 2;

// The game screen of a two-player game on the largest table, dealt and faded in, so that what
// is measured is play and not the deal.
struct DealtTable {
  testsupport::GameHarness game;
  Board* board = nullptr;
  bool ok = false;

  DealtTable() {
    // A silent device that records nothing, or a long run would measure a growing event list.
    game.engine().SetAudioDevice(std::make_unique<engine::RecordingAudioDevice>());
    GameController::gameType = GameController::GameType::Multiplayer;
    GameController::tableSetupIndex = kLargestTable;
    game.Load(SceneNames::kGame);
    board = game.Find<Board>();
    ok = board && game.Until([this] { return board->ReadyToUncoverACard(); }, 10);
    // The pop-ins, the arm's deal and the fade have ended by then.
    game.Seconds(2);
    ok = ok && !board->cards().empty();
  }
};

// Keeps every card of the table turning: all face down, then all face up, then all face down again,
// each turn started as soon as the last one ended. The board pairs the cards in the order they turn
// up, so they are turned in an order where no two of a pair meet (first every card of one of each
// pair, then the others): nothing is ever matched and the table stays full.
class AllCardsTurning final {
 public:
  explicit AllCardsTurning(Board& board) {
    std::vector<engine::Ref<Card>> second;
    std::set<const CardSO*> seen;
    for (Card* c : board.cards())
      (seen.insert(c->CardDef().get()).second ? order_ : second).emplace_back(c);
    order_.insert(order_.end(), second.begin(), second.end());
  }

  // Before each frame; false once a card has gone (a pair was matched after all).
  bool Drive() {
    for (const auto& c : order_) {
      if (!c) return false;
      if (c->flipping()) return true;
    }
    if (!order_.front()->frontFacing()) {
      for (const auto& c : order_) c->Flip();
    } else {
      // Face up after a mismatch, each waits to turn back: turn it back at once.
      for (const auto& c : order_) c->CancelDelayAndFlipImmediate();
    }
    return true;
  }

  int cards() const { return static_cast<int>(order_.size()); }

 private:
  std::vector<engine::Ref<Card>> order_;
};

void BM_GameFrameTableAtRest(benchmark::State& state) {
  DealtTable table;
  if (!table.ok) {
    state.SkipWithError("the game screen did not deal its table");
    return;
  }
  for (auto _ : state) table.game.Step();
  state.counters["cards"] = static_cast<double>(table.board->cards().size());
}
BENCHMARK(BM_GameFrameTableAtRest)->Unit(benchmark::kMicrosecond);

void BM_GameFrameEveryCardTurning(benchmark::State& state) {
  DealtTable table;
  if (!table.ok) {
    state.SkipWithError("the game screen did not deal its table");
    return;
  }
  AllCardsTurning turning(*table.board);
  long turningFrames = 0;
  bool tableFull = true;
  for (auto _ : state) {
    tableFull = turning.Drive() && tableFull;
    table.game.Step();
    for (Card* c : table.board->cards()) turningFrames += c->flipping() ? 1 : 0;
  }
  if (!tableFull) {
    state.SkipWithError("cards left the table: a pair was matched");
    return;
  }
  state.counters["cards"] = turning.cards();
  // Share of card-frames spent turning (the rest is the wait before each turn starts).
  state.counters["turning"] =
      benchmark::Counter(static_cast<double>(turningFrames) /
                         (static_cast<double>(state.iterations()) * turning.cards()));
}
BENCHMARK(BM_GameFrameEveryCardTurning)->Unit(benchmark::kMicrosecond);

void BM_BuildDrawListGameScreen(benchmark::State& state) {
  DealtTable table;
  if (!table.ok) {
    state.SkipWithError("the game screen did not deal its table");
    return;
  }
  engine::DrawList list;
  for (auto _ : state) {
    list.Clear();
    engine::BuildDrawList(table.game.world(), list);
    benchmark::DoNotOptimize(list.items().data());
  }
  state.counters["items"] = static_cast<double>(list.size());
  state.counters["quads"] = static_cast<double>(list.quads().size());
  state.counters["texts"] = static_cast<double>(list.texts().size());
}
BENCHMARK(BM_BuildDrawListGameScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
