// One card on the real game screen, watched frame by frame: its turn up and its turn back (the
// picture, the mirror flag, the sorting while it turns, the report to the board), and the flight
// of a found pair to the discard pile.
#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "tests/game/support/GameScreenFixture.h"

namespace {

using engine::Vec3;
using gametest::GameType;

constexpr float kStep = engine::HeadlessBackend::kStepSeconds;

class CardTest : public gametest::GameScreenTest {
 protected:
  int Reports() { return audio().Count(engine::AudioEventKind::OneShot, "uncover"); }
};

struct Sample {
  std::int64_t frame;
  bool flipping, frontFacing, flipX;
  const engine::Sprite* sprite;
  std::string layer;
  int order;
  int reports;
  engine::Quat rotation;
  Vec3 scale;
};

// Turn up on a tap, turn back after the mismatch's wait: each turn reports (only the turn up),
// lifts, draws above the table, and switches the picture exactly once, at the first frame of the
// rotation with p >= 0.5, to the front mirrored back by the flag or to the back unmirrored. The
// card is the last one to pop in, tapped the moment the table opens: it ends at its full size.
TEST_F(CardTest, TurnSwitchesThePictureOnceAtHalfWay) {
  Open(GameType::Multiplayer, gametest::kSmallTable, 0, 9);
  ASSERT_EQ(board().DealDirection(), -1) << "the deal pops column 0 in last";
  const std::vector<Card*> cards = board().cards();
  Card* card = cards[0];
  Card* other = nullptr;
  for (Card* c : cards)
    if (c->CardDef() != card->CardDef()) other = c;
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(WaitReady());
  const engine::Sprite* back = card->visual->sprite().get();
  ASSERT_EQ(back, game().gameConfig->visualDatabase->cardBackVisual.get());
  const std::string restingLayer = card->visual->sortingLayerName();
  const int restingOrder = card->visual->sortingOrder();

  std::vector<Sample> samples;
  auto record = [&] {
    samples.push_back({engine::Time::frameCount(), card->flipping(), card->frontFacing(),
                       card->visual->flipX(), card->visual->sprite().get(),
                       card->visual->sortingLayerName(), card->visual->sortingOrder(), Reports(),
                       card->visualTransform->localRotation(),
                       card->visualTransform->localScale()});
  };
  auto stepUntil = [&](const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(Until(
        [&] {
          record();
          return done();
        },
        3, what));
  };
  record();
  h().TapAt(card->transform());
  bool turning = false;
  stepUntil([&] { return (turning = turning || card->flipping()) && !card->flipping(); },
            "the turn up");
  h().TapAt(other->transform());
  stepUntil([&] { return card->flipPending(); }, "the mismatch");
  stepUntil([&] { return gametest::Idle(card); }, "the turn back");

  // The two turns, as runs of frames in which the card is turning.
  std::vector<std::pair<size_t, size_t>> turns;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].flipping && (i == 0 || !samples[i - 1].flipping))
      turns.push_back({i, i});
    else if (samples[i].flipping)
      turns.back().second = i;
  ASSERT_EQ(turns.size(), 2u);

  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn == 0 ? "turn up" : "turn back");
    const bool up = turn == 0;
    const auto [first, last] = turns[static_cast<size_t>(turn)];
    const Sample& before = samples[first - 1];
    ASSERT_LT(last + 1, samples.size());
    const Sample& after = samples[last + 1];
    EXPECT_EQ(samples[first].frontFacing, up) << "the face switches at the very start";

    // The rotation starts after the pre-flip delay: the card is drawn in the turning layer then.
    size_t rotating = first;
    while (rotating <= last && samples[rotating].layer != card->flipSpriteSortingLayer) ++rotating;
    ASSERT_LE(rotating, last);
    const float delay = static_cast<float>(samples[rotating].frame - samples[first].frame) * kStep;
    EXPECT_GE(delay, card->preFlipDelay - 1e-4f);
    EXPECT_LE(delay, card->preFlipDelay + 2 * kStep);
    EXPECT_EQ(samples[rotating].reports - before.reports, up ? 1 : 0)
        << "a card turning up reports as its rotation starts; a card turning back never does";
    EXPECT_EQ(after.reports, samples[rotating].reports) << "once per turn";

    std::vector<size_t> switches;
    float highest = 0;
    for (size_t i = first; i <= last; ++i) {
      if (samples[i].sprite != samples[i - 1].sprite) switches.push_back(i);
      highest = std::max(highest, samples[i].scale.x);
      if (i >= rotating) {
        EXPECT_EQ(samples[i].layer, card->flipSpriteSortingLayer);
        EXPECT_EQ(samples[i].order, card->flipSpriteSortingOrder);
      }
    }
    ASSERT_EQ(switches.size(), 1u) << "the picture switches exactly once per turn";
    const float t =
        static_cast<float>(samples[switches[0]].frame - samples[rotating].frame) * kStep;
    EXPECT_GE(t, 0.5f * card->flipDuration - 1e-4f) << "not before half way";
    EXPECT_LT(t - kStep, 0.5f * card->flipDuration + 1e-4f) << "at the first frame past half way";
    EXPECT_GT(highest, 1 + 0.9f * card->elevationAmount)
        << "the card lifts in the middle of the turn";

    EXPECT_EQ(after.sprite, up ? card->CardDef()->visualFront.get() : back);
    EXPECT_EQ(after.flipX, up) << "the half turn mirrors the front; the flag mirrors it back";
    EXPECT_EQ(after.layer, restingLayer);
    EXPECT_EQ(after.order, restingOrder);
    EXPECT_EQ(after.scale, Vec3::One());
    // Half a turn about the card's own vertical axis: its face now points the other way.
    const float facing = after.rotation.Rotate({0, 0, 1}).z;
    const float facingBefore = before.rotation.Rotate({0, 0, 1}).z;
    EXPECT_LT(facing * facingBefore, -0.98f);
  }
}

// A card template whose turns take no time: a tap still turns the card and reports it, the
// picture stays as it was (the turn never gets half way), and nothing is left half turned.
TEST_F(CardTest, ATurnOfNoDurationEndsAtOnceWithoutSwitchingThePicture) {
  Open(GameType::Singleplayer, gametest::kSmallTable, 0, 9);
  ASSERT_TRUE(WaitReady());
  Card* card = board().cards()[0];
  card->flipDuration = 0;
  const engine::Sprite* back = card->visual->sprite().get();
  Tap(card);
  ASSERT_TRUE(WaitTurned(card));
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(card->visual->sprite().get(), back);
  const engine::Quat r = card->visualTransform->localRotation();
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w));
}

// A found pair: each visual waits flipDuration where it lies (the second card is finishing its
// turn), rises and flies to the active slot's pile in flipDuration, then the card reports its
// removal and is gone; the card root stays at its cell meanwhile.
TEST_F(CardTest, FoundPairWaitsThenFliesToThePileAndLeaves) {
  Open(GameType::Multiplayer, gametest::kSmallTable, 1, 4);
  ASSERT_TRUE(WaitReady());
  auto [a, b] = FindPair(true);
  Tap(a);
  ASSERT_TRUE(WaitTurned(a));
  h().TapAt(b->transform());
  ASSERT_TRUE(Until([&] { return Reports() == 2; }, 1, "the second card's report"));
  const std::int64_t evaluated = engine::Time::frameCount();
  ASSERT_TRUE(a->parking() && b->parking());
  EXPECT_EQ(Score(1), 1);
  const Vec3 pile = board().mpDiscardAnchor[1]->position();
  const float fd = a->flipDuration;
  const float lift = a->elevationAmount;

  struct Track {
    engine::Ref<Card> card;
    Vec3 cell, start, last;
    std::int64_t leftStart = -1, gone = -1;
    float highest = 0;
    int flightOrder = -1;
  };
  Track tracks[2] = {{a}, {b}};
  for (Track& t : tracks) {
    t.cell = t.card->transform().position();
    t.start = t.card->visualTransform->position();
  }
  auto watch = [&] {
    bool all = true;
    for (Track& t : tracks) {
      if (!t.card) {
        if (t.gone < 0) t.gone = engine::Time::frameCount();
        continue;
      }
      all = false;
      const Vec3 p = t.card->visualTransform->position();
      if (t.leftStart < 0 && engine::Length(p - t.start) > 1e-4f) {
        t.leftStart = engine::Time::frameCount();
        t.flightOrder = t.card->visual->sortingOrder();
      }
      t.last = p;
      t.highest = std::max(t.highest, t.card->visualTransform->localScale().x);
      EXPECT_EQ(t.card->transform().position(), t.cell) << "only the visual flies";
    }
    return all;
  };
  ASSERT_TRUE(Until(watch, 3, "both cards to leave"));
  for (Track& t : tracks) {
    const float waited = static_cast<float>(t.leftStart - evaluated) * kStep;
    EXPECT_GE(waited, fd - 1e-4f)
        << "the visual lies still while the second card finishes its turn";
    EXPECT_LE(waited, fd + 2 * kStep);
    const float lifetime = static_cast<float>(t.gone - evaluated) * kStep;
    EXPECT_GE(lifetime, 2 * fd - 1e-4f);
    EXPECT_LE(lifetime, 2 * fd + 3 * kStep);
    EXPECT_LT(engine::Length(t.last - pile), gametest::kOnThePile)
        << "the flight ends on slot 1's pile";
    EXPECT_GT(t.highest, 1 + 0.9f * lift) << "the card rises on its way";
  }
  EXPECT_EQ(tracks[0].flightOrder, 1) << "a flying card is drawn one above its resting order";
  EXPECT_EQ(log.Count("5 cards remaining on the board."), 1);
  EXPECT_EQ(log.Count("4 cards remaining on the board."), 1);
  EXPECT_EQ(board().cards().size(), 4u);
}

}  // namespace
