// The game screen "2 Game" run headless for the game's tests: opened as the home menu leaves it
// (game type, table, starting slot), played only through taps on the cards a child sees, with
// the log and the audio device's record at hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/Dashboard.h"
#include "game/Game.h"
#include "game/GameController.h"
#include "tests/support/GameHarness.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"

namespace gametest {

using GameType = GameController::GameType;

// Table setups of the content pack, by the index the home menu writes.
constexpr int kSmallTable = 0;   // 3 x 2
constexpr int kMediumTable = 1;  // 4 x 3

// A flying card leaves the table in the frame it would land, so the last place its visual is
// drawn is one frame's step short of the pile: within this distance, well under a card's width.
constexpr float kOnThePile = 0.1f;

inline bool Near(float a, float b, float eps = 1e-3f) { return std::abs(a - b) <= eps; }

// A card a tap may start turning: face down and doing nothing.
inline bool Idle(const Card* c) {
  return !c->frontFacing() && !c->flipping() && !c->parking() && !c->flipPending();
}

class GameScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { h_.reset(); }

  // A fresh run with the game screen loaded and its first frame done. startingSlot -1 leaves
  // the pick to the game (random in a two-player game); 0 or 1 leaves the other slot active
  // from a previous game, so that the game hands the turn to this one.
  void Open(GameType type, int table, int startingSlot = -1, std::uint32_t seed = 1) {
    h_.reset();
    log.Clear();
    h_ = std::make_unique<testsupport::GameHarness>(seed);
    GameController::gameType = type;
    GameController::tableSetupIndex = table;
    if (startingSlot >= 0) GameController::activePlayer = 1 - startingSlot;
    h_->Load("2 Game");
    ASSERT_EQ(h_->Scene(), "2 Game");
    game_ = h_->Find<Game>();
    board_ = h_->Find<Board>();
    ASSERT_TRUE(game_ && board_ && game_->dashboard);
    if (startingSlot >= 0) {
      ASSERT_EQ(GameController::activePlayer, startingSlot);
    }
  }

  testsupport::GameHarness& h() { return *h_; }
  // The screen's objects go with the scene: check this before using them after a wait that
  // may have left it.
  bool OnGameScreen() const { return game_ && board_; }
  Game& game() { return *game_; }
  Board& board() { return *board_; }
  Dashboard& dash() { return *game_->dashboard; }
  DashboardPlayer& panel(int slot) { return *dash().dashboardPlayer[static_cast<size_t>(slot)]; }
  KopLib::ScreenFader::ScreenFader& fader() { return *game_->screenFader; }
  engine::RecordingAudioDevice& audio() {
    return static_cast<engine::RecordingAudioDevice&>(h_->engine().audio());
  }
  std::string Scene() { return h_->Scene(); }
  int Score(int slot) const { return (*GameController::score)[static_cast<size_t>(slot)]; }

  // Steps until the condition holds; fails the test (and returns false) after maxSeconds.
  bool Until(const std::function<bool()>& done, float maxSeconds, const std::string& what) {
    bool ok = h_->Until(done, maxSeconds);
    EXPECT_TRUE(ok) << "waited " << maxSeconds << " s for " << what;
    return ok;
  }
  // The board accepts taps and the opening fade-in is over.
  bool WaitReady() {
    return Until([&] { return board_->ReadyToUncoverACard() && !fader().Ongoing(); }, 3,
                 "the table to open");
  }
  bool WaitTurned(Card* c) {
    engine::Ref<Card> r = c;
    return Until([&] { return !r || !r->flipping(); }, 3, "a card to end its turn");
  }

  // A quick tap on a card: down in the next frame, up (the tap) in the one after.
  void Tap(Card* c) {
    h_->TapAt(c->transform());
    h_->Frames(2);
  }
  // A child turning two cards, the second once the first lies face up.
  void Uncover(Card* a, Card* b) {
    Tap(a);
    WaitTurned(a);
    Tap(b);
    WaitTurned(b);
  }

  // Two idle cards of one picture, or of two different pictures.
  std::pair<Card*, Card*> FindPair(bool matching) {
    std::vector<Card*> idle;
    for (Card* c : board_->cards())
      if (Idle(c)) idle.push_back(c);
    for (Card* a : idle)
      for (Card* b : idle)
        if (a != b && (a->CardDef() == b->CardDef()) == matching) return {a, b};
    ADD_FAILURE() << "no " << (matching ? "matching" : "non-matching") << " pair left";
    return {nullptr, nullptr};
  }

  // Steps until the cards are gone (destroyed after their flight) and gives the last world
  // position each visual reached.
  std::vector<engine::Vec3> FlyAway(const std::vector<Card*>& cards, float maxSeconds = 3) {
    std::vector<engine::Ref<Card>> refs(cards.begin(), cards.end());
    std::vector<engine::Vec3> last(cards.size());
    auto record = [&] {
      bool any = false;
      for (size_t i = 0; i < refs.size(); ++i)
        if (refs[i]) {
          last[i] = refs[i]->visualTransform->position();
          any = true;
        }
      return !any;
    };
    Until(record, maxSeconds, "the pair to reach its pile");
    return last;
  }

  // Play events (exclusive voices and music) from `mark` on, by clip name.
  std::vector<std::string> PlaysSince(std::uint64_t mark) {
    std::vector<std::string> out;
    for (const engine::AudioEvent& e : audio().EventsSince(mark))
      if (e.kind == engine::AudioEventKind::Play) out.push_back(e.clip);
    return out;
  }
  std::uint64_t Mark() { return audio().RecordedCount(); }
  // How many of `clips` belong to the set.
  static int FromSet(const std::vector<std::string>& clips, const AudioClipSet& set) {
    int n = 0;
    for (const std::string& c : clips)
      for (const AudioClipRef& item : set.items)
        if (item && item->Name() == c) {
          ++n;
          break;
        }
    return n;
  }

  engine::LogCapture log;

 private:
  std::unique_ptr<testsupport::GameHarness> h_;
  engine::Ref<Game> game_;
  engine::Ref<Board> board_;
};

}  // namespace gametest
