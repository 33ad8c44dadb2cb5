// The board on the real game screen: where and in which order the cards are dealt, which taps
// start a turn, and how the next pair turns back the previous mismatch.
#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
#include "engine/tween/TransformTweens.h"
#include "game/DiscardPile.h"
#include "tests/game/support/GameScreenFixture.h"

namespace {

using engine::Vec3;
using gametest::GameType;
using gametest::Idle;

constexpr float kStep = engine::HeadlessBackend::kStepSeconds;

class BoardTest : public gametest::GameScreenTest {
 protected:
  engine::Animator* Arm(int slot) {
    return board().bearArm[static_cast<size_t>(slot)]->GetComponent<engine::Animator>();
  }
  // A card reports to the board as it starts turning face up, and the uncover sound follows at
  // once: the count of those sounds is the count of reports.
  int Reports() { return audio().Count(engine::AudioEventKind::OneShot, "uncover"); }
  Card* AnotherIdleCard(std::initializer_list<Card*> besides) {
    for (Card* c : board().cards())
      if (Idle(c) && std::find(besides.begin(), besides.end(), c) == besides.end()) return c;
    ADD_FAILURE() << "no other idle card";
    return nullptr;
  }
};

// A 4 x 3 table: centred on the board, one cell per `spacing`, column 0 left and row 0 at the
// bottom; every picture twice; the arm of the slot that does not start deals, and the cards pop
// in column by column starting from that arm's side.
TEST_F(BoardTest, DealsACentredGridColumnByColumnFromTheDealingArm) {
  const struct {
    const char* name;
    GameType type;
    int slot;
  } cases[] = {{"two players, slot 0 starts", GameType::Multiplayer, 0},
               {"two players, slot 1 starts", GameType::Multiplayer, 1},
               {"one player on slot 0", GameType::Singleplayer, 0},
               {"one player on slot 1", GameType::Singleplayer, 1}};
  std::map<GameType, float> boardY;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.type, gametest::kMediumTable, c.slot, 7);

    const int direction = c.slot == 1 ? 1 : -1;
    EXPECT_EQ(board().DealDirection(), direction);
    EXPECT_EQ(Arm(1 - c.slot)->currentState(), "Deal") << "the other slot's arm deals";
    EXPECT_EQ(Arm(c.slot)->currentState(), "Hidden");
    EXPECT_EQ(board().bearArm[static_cast<size_t>(1 - c.slot)]->transform().position(),
              (Vec3{0, 0, 0}));

    const GameConfigSO::TableSetup& setup = game().gameConfig->tableSetups[gametest::kMediumTable];
    ASSERT_EQ(board().Rows(), 3);
    ASSERT_EQ(board().Cols(), 4);
    EXPECT_EQ(board().Spacing(), setup.spacing);
    EXPECT_EQ(board().CardScale(), setup.cardScale);
    const std::vector<Card*> cards = board().cards();
    ASSERT_EQ(cards.size(), 12u);
    const Vec3 origin = board().transform().position();
    boardY[c.type] = origin.y;
    const float s = board().Spacing();
    std::map<const CardSO*, int> copies;
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) {
        Card* card = cards[static_cast<size_t>(r * 4 + col)];
        const Vec3 offset = card->transform().position() - origin;
        EXPECT_NEAR(offset.x, (static_cast<float>(col) - 1.5f) * s, 1e-4f)
            << "row " << r << " column " << col;
        EXPECT_NEAR(offset.y, (static_cast<float>(r) - 1.0f) * s, 1e-4f)
            << "row " << r << " column " << col;
        EXPECT_EQ(card->transform().parent(), &board().transform());
        EXPECT_EQ(card->transform().localScale(), Vec3::One() * setup.cardScale);
        EXPECT_FALSE(card->frontFacing());
        ++copies[card->CardDef().get()];
      }
    EXPECT_EQ(copies.size(), 6u) << "six different pictures";
    for (const auto& [def, n] : copies) EXPECT_EQ(n, 2);

    // The pop-in: a pause of f x dealPopDelayPerColumn plus up to dealPopRandomRange, where f runs
    // from 0 at the dealing side to 1 at the far side. The load frame has already moved the
    // pop-in sequences by one step.
    const float perColumn = cards[0]->dealPopDelayPerColumn;
    const float range = cards[0]->dealPopRandomRange;
    ASSERT_GT(perColumn / 3, range + 2 * kStep) << "the authored values keep the columns apart";
    std::vector<float> shownAt(cards.size(), -1);
    bool opened = false;
    for (int frame = 0; frame < 120; ++frame) {
      for (size_t i = 0; i < cards.size(); ++i)
        if (shownAt[i] < 0 && cards[i]->visualTransform->localScale().x > 0)
          shownAt[i] = static_cast<float>(frame + 1) * kStep;
      if (!opened && board().ReadyToUncoverACard()) {
        // A turn starts from the visual's scale of the moment: a card still popping in when
        // the table opens would keep a wrong size for good.
        opened = true;
        for (Card* card : cards) {
          EXPECT_FALSE(engine::IsTweening(*card->visualTransform))
              << "the table opens after the last pop-in";
          EXPECT_EQ(card->visualTransform->localScale(), Vec3::One());
        }
      }
      h().Step();
    }
    EXPECT_TRUE(opened);
    for (size_t i = 0; i < cards.size(); ++i) {
      float f = static_cast<float>(i % 4) / 3.0f;
      if (direction != 1) f = 1 - f;
      EXPECT_GE(shownAt[i], f * perColumn - 1e-4f) << "card " << i;
      EXPECT_LE(shownAt[i], f * perColumn + range + 2 * kStep) << "card " << i;
      EXPECT_EQ(cards[i]->visualTransform->localScale(), Vec3::One())
          << "the pop-in ends at full size";
    }
  }
  EXPECT_NEAR(boardY[GameType::Singleplayer] - boardY[GameType::Multiplayer],
              board().singleplayerOffsetY, 1e-4f)
      << "the one-player table is shifted";
}

// A tap turns a card only when the card is face down and idle and the table is open. A tap on a
// further card is accepted while the second card of the pair is still in its pre-flip delay:
// the board does not count that card yet.
TEST_F(BoardTest, TapsTurnOnlyAnIdleCardOfAnOpenTable) {
  enum class Situation {
    BeforeTheTableOpens,
    SameCardInItsPreFlipDelay,
    FaceUp,
    WaitingToTurnBack,
    TurningBack,
    FlyingToItsPile,
    ThirdCardBeforeTheSecondReports
  };
  const struct {
    const char* name;
    Situation situation;
    bool accepted;
  } cases[] = {
      {"during the initial timeout", Situation::BeforeTheTableOpens, false},
      {"the same card again during its pre-flip delay", Situation::SameCardInItsPreFlipDelay,
       false},
      {"a card lying face up", Situation::FaceUp, false},
      {"a card of a mismatch waiting to turn back", Situation::WaitingToTurnBack, false},
      {"a card of a mismatch turning back", Situation::TurningBack, false},
      {"a card of a found pair flying to its pile", Situation::FlyingToItsPile, false},
      {"a third card while the second waits for its pre-flip delay",
       Situation::ThirdCardBeforeTheSecondReports, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(GameType::Multiplayer, gametest::kSmallTable, 0, 5);
    Card* target = nullptr;
    switch (c.situation) {
      case Situation::BeforeTheTableOpens:
        h().Frames(6);
        ASSERT_FALSE(board().ReadyToUncoverACard());
        target = board().cards()[0];
        break;
      case Situation::SameCardInItsPreFlipDelay:
        ASSERT_TRUE(WaitReady());
        target = board().cards()[0];
        Tap(target);
        ASSERT_TRUE(target->flipping());
        ASSERT_EQ(Reports(), 0) << "still in its pre-flip delay";
        break;
      case Situation::FaceUp:
        ASSERT_TRUE(WaitReady());
        target = board().cards()[0];
        Tap(target);
        ASSERT_TRUE(WaitTurned(target));
        break;
      case Situation::WaitingToTurnBack: {
        ASSERT_TRUE(WaitReady());
        auto [a, b] = FindPair(false);
        Uncover(a, b);
        ASSERT_TRUE(a->flipPending());
        target = a;
        break;
      }
      case Situation::TurningBack: {
        ASSERT_TRUE(WaitReady());
        auto [a, b] = FindPair(false);
        Uncover(a, b);
        ASSERT_TRUE(Until([&] { return !a->frontFacing(); }, 2, "the turn back"));
        ASSERT_TRUE(a->flipping());
        target = a;
        break;
      }
      case Situation::FlyingToItsPile: {
        ASSERT_TRUE(WaitReady());
        auto [a, b] = FindPair(true);
        Uncover(a, b);
        ASSERT_TRUE(a->parking());
        target = a;
        break;
      }
      case Situation::ThirdCardBeforeTheSecondReports: {
        ASSERT_TRUE(WaitReady());
        auto [a, b] = FindPair(false);
        Tap(a);
        ASSERT_TRUE(WaitTurned(a));
        Tap(b);
        ASSERT_EQ(Reports(), 1) << "the second card has not reported yet";
        target = AnotherIdleCard({a, b});
        break;
      }
    }
    ASSERT_NE(target, nullptr);
    const bool wasUp = target->frontFacing();
    const bool wasTurning = target->flipping();
    Tap(target);
    if (c.accepted) {
      EXPECT_TRUE(target->flipping());
      EXPECT_TRUE(target->frontFacing());
    } else {
      EXPECT_EQ(target->frontFacing(), wasUp) << "an accepted tap would have started a turn";
      EXPECT_EQ(target->flipping(), wasTurning);
    }
    if (c.situation == Situation::BeforeTheTableOpens) {
      // The same tap once the table is open turns the card, so the one above did reach it.
      ASSERT_TRUE(WaitReady());
      Tap(target);
      EXPECT_TRUE(target->flipping());
    }
    if (c.situation == Situation::SameCardInItsPreFlipDelay) {
      ASSERT_TRUE(WaitTurned(target));
      EXPECT_TRUE(target->frontFacing());
      EXPECT_EQ(Reports(), 1) << "one turn, one report";
    }
  }
}

// The first card of a new pair turns the waiting cards of the previous mismatch back at once, in
// the frame it reports. A card still turning up at that moment keeps its own wait instead.
TEST_F(BoardTest, NextPairTurnsTheWaitingMismatchBack) {
  const struct {
    const char* name;
    bool secondStillTurning;
  } cases[] = {{"both cards of the mismatch lie face up", false},
               {"the second card is still turning up", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(GameType::Multiplayer, gametest::kSmallTable, 0, 3);
    ASSERT_TRUE(WaitReady());
    auto [a, b] = FindPair(false);
    Tap(a);
    ASSERT_TRUE(WaitTurned(a));
    Tap(b);
    if (!c.secondStillTurning) {
      ASSERT_TRUE(WaitTurned(b));
      ASSERT_TRUE(a->flipPending() && b->flipPending());
      EXPECT_EQ(GameController::activePlayer, 1) << "the mismatch passed the turn";
    } else {
      ASSERT_EQ(Reports(), 1);
    }
    Card* next = AnotherIdleCard({a, b});
    ASSERT_NE(next, nullptr);
    Tap(next);

    // Frame by frame: the reports of b and of the next card, and the frames a and b start
    // turning back (a turn flips frontFacing at its very start).
    std::int64_t bReported = c.secondStillTurning ? -1 : -2;  // -2: before the watch began
    std::int64_t nextReported = -1, aBack = -1, bBack = -1;
    auto watch = [&] {
      const std::int64_t f = engine::Time::frameCount();
      if (bReported == -1 && Reports() >= 2) bReported = f;
      if (nextReported < 0 && Reports() >= 3) nextReported = f;
      if (aBack < 0 && !a->frontFacing()) aBack = f;
      if (bBack < 0 && !b->frontFacing()) bBack = f;
      return aBack >= 0 && bBack >= 0 && Idle(a) && Idle(b);
    };
    ASSERT_TRUE(Until(watch, 3, "the mismatch to lie face down again"));
    ASSERT_GE(nextReported, 0);
    EXPECT_EQ(aBack, nextReported) << "the first card turns back in the frame the new pair starts";
    if (!c.secondStillTurning) {
      EXPECT_EQ(bBack, nextReported) << "both turn back in the same frame";
    } else {
      ASSERT_GE(bReported, 0);
      const float waited = static_cast<float>(bBack - bReported) * kStep;
      const float delay = game().gameConfig->backFaceFlipDelay;
      EXPECT_GE(waited, delay - kStep) << "a card still turning keeps its wait";
      EXPECT_LE(waited, delay + 2 * kStep);
    }
    EXPECT_EQ(GameController::activePlayer, 1);
    // The stopped waits do not come back: both stay face down past their old end.
    h().Seconds(game().gameConfig->backFaceFlipDelay + 0.5f);
    EXPECT_TRUE(Idle(a));
    EXPECT_TRUE(Idle(b));
    EXPECT_TRUE(next->frontFacing()) << "the new pair's first card stays up";
  }
}

// The paw of the arm, as drawn: where the tip of its toes and the far end of the arm are in the
// world, from the arm picture's measures in the content pack's manifest.
struct PawReach {
  Vec3 toes, armEnd;
};
PawReach Reach(const BearArm& arm) {
  static const nlohmann::json manifest = [] {
    nlohmann::json m;
    std::ifstream(testsupport::ContentDir() + "/manifest.json") >> m;
    return m;
  }();
  const engine::SpriteRenderer* paw =
      arm.object()->GetComponentInChildren<engine::SpriteRenderer>();
  const engine::Sprite& sprite = *paw->sprite();
  int toeTop = -1;
  for (const auto& f : manifest["files"])
    if (f.value("kind", "") == "arm" && f.value("slot", -1) == 0)
      toeTop = f.value("toe_top_px", -1);
  EXPECT_GE(toeTop, 0) << "the manifest gives the arm's toes";
  const engine::Transform& t = paw->transform();
  const float unit = t.lossyScale().y / sprite.pixelsPerUnit;
  const float pivotFromTop = (1 - sprite.pivot.y) * sprite.rect.height;
  const Vec3 up = t.rotation().Rotate(Vec3{0, 1, 0});
  return {t.position() + up * ((pivotFromTop - static_cast<float>(toeTop)) * unit),
          t.position() - up * (sprite.pivot.y * sprite.rect.height * unit)};
}

// Once the paw has reached the card it turned, it rests below the card's picture, on every
// table, so that the child sees the picture come up; the arm always comes in from beyond the
// bottom edge of the screen, a 4:3 one included, whether it deals or reaches the top row.
TEST_F(BoardTest, ThePawLeavesThePictureFreeAndTheArmComesFromBeyondTheScreen) {
  for (int table : {0, 1, 2}) {
    for (GameType type : {GameType::Multiplayer, GameType::Singleplayer}) {
      SCOPED_TRACE(::testing::Message()
                   << "table " << table << (type == GameType::Singleplayer ? ", one player" : ""));
      Open(type, table, 0, 3);
      // The bottom of the view of a 4:3 screen, the tallest the game unzooms to.
      const float view = -engine::Camera::main()->orthographicSize * (16.0f / 9.0f) / (4.0f / 3.0f);
      BearArm& dealer = *board().bearArm[1];
      h().Seconds(0.5f);  // the deal's arm is up
      EXPECT_LT(Reach(dealer).armEnd.y, view) << "the dealing arm";
      ASSERT_TRUE(WaitReady());
      std::vector<Card*> cards = board().cards();
      for (Card* card :
           {cards.front(), cards.back()}) {  // the first of the bottom and the last of the top row
        if (!Idle(card)) continue;
        BearArm& arm = *board().bearArm[static_cast<size_t>(GameController::activePlayer)];
        Tap(card);
        ASSERT_TRUE(
            Until([&] { return Arm(GameController::activePlayer)->currentState() == "Uncover"; }, 1,
                  "the arm"));
        h().Seconds(0.3f);  // the paw rests at the card
        const PawReach reach = Reach(arm);
        const engine::Sprite& face = *card->CardDef()->visualFront;
        const float pictureBottom = card->transform().position().y -
                                    (92.0f / face.pixelsPerUnit) * card->transform().lossyScale().y;
        EXPECT_LT(reach.toes.y, pictureBottom) << "the toes below the picture";
        EXPECT_LT(reach.armEnd.y, view) << "the arm's end beyond the bottom edge";
        WaitTurned(card);
      }
    }
  }
}

// What a player found stays in sight: each card of a found pair leaves its picture on the pile it
// flew to, smaller, in the pile's next place: the scorer's pile in the two-player game, a row
// in the one-player game.
TEST_F(BoardTest, FoundPairsStayInSightOnThePileTheyFlewTo) {
  for (GameType type : {GameType::Multiplayer, GameType::Singleplayer}) {
    const bool two = type == GameType::Multiplayer;
    SCOPED_TRACE(two ? "two players" : "one player");
    Open(type, gametest::kMediumTable, 0, 8);
    ASSERT_TRUE(WaitReady());
    std::vector<int> found(2, 0);  // pairs by slot
    for (const char* move : {"M", "X", "M", "M"}) {
      const bool match = *move == 'M';
      const int slot = GameController::activePlayer;
      auto [a, b] = FindPair(match);
      ASSERT_NE(a, nullptr);
      const CardRef def = a->CardDef();
      Uncover(a, b);
      if (!match) {
        ASSERT_TRUE(Until([&] { return Idle(a) && Idle(b); }, 3, "the miss to turn back"));
        continue;
      }
      FlyAway({a, b});
      h().Seconds(0.4f);  // the pictures glide to their places
      ++found[static_cast<size_t>(slot)];
      const DiscardPile& pile =
          *(two ? board().mpDiscardAnchor[static_cast<size_t>(slot)] : board().spDiscardAnchor)
               ->object()
               ->GetComponent<DiscardPile>();
      const std::vector<engine::Transform*> pictures = pile.pictures();
      const int pairs = two ? found[static_cast<size_t>(slot)] : found[0] + found[1];
      ASSERT_EQ(static_cast<int>(pictures.size()), 2 * pairs);
      for (int k = 2 * pairs - 2; k < 2 * pairs; ++k) {
        const engine::Transform& t = *pictures[static_cast<size_t>(k)];
        EXPECT_EQ(t.object()->GetComponent<engine::SpriteRenderer>()->sprite(), def->visualFront);
        EXPECT_LT(engine::Length(t.position() - pile.transform().TransformPoint(pile.Place(k))),
                  1e-3f);
        EXPECT_NEAR(t.lossyScale().x, pile.pictureScale, 1e-3f);
      }
      if (two) {
        const DiscardPile& other = *board()
                                        .mpDiscardAnchor[static_cast<size_t>(1 - slot)]
                                        ->object()
                                        ->GetComponent<DiscardPile>();
        EXPECT_EQ(static_cast<int>(other.pictures().size()),
                  2 * found[static_cast<size_t>(1 - slot)]);
      }
    }
  }
}

// Table setups that cannot be dealt in pairs: the board says which one and deals nothing, so no
// card is left without its partner.
TEST(BoardContent, ATableThatCannotBeDealtInPairsIsLoggedAndLeftEmpty) {
  const struct {
    const char* name;
    int columns, rows;
  } cases[] = {{"no rows", 4, 0},
               {"one column", 1, 4},
               {"an odd number of cards", 3, 3},
               {"more pairs than pictures", 10, 10},
               // Sizes whose product does not fit: 2^32 wraps to 0, 10^10 overflows.
               {"65536 x 65536", 65536, 65536},
               {"100000 x 100000", 100000, 100000},
               {"a negative size", -4, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::GameHarness h;
    auto config = engine::AssetStore::Load<GameConfigSO>("config/game.json");
    ASSERT_TRUE(config);
    ASSERT_LT(config->cardDatabase->cards.size(), 50u);
    // Opened directly, the screen picks its simulated table: every one is broken the same way.
    for (GameConfigSO::TableSetup& setup : config->tableSetups) {
      setup.columns = c.columns;
      setup.rows = c.rows;
    }
    engine::LogCapture log;
    h.Load("2 Game");
    h.Seconds(2);
    Board* board = h.Find<Board>();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->cards().empty());
    EXPECT_FALSE(board->ReadyToUncoverACard());
    EXPECT_EQ(log.CountContaining("cannot be dealt in pairs", engine::LogLevel::Error), 1);
  }
}

}  // namespace
