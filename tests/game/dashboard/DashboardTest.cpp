// The score panels on the real game screen: a found pair punches the finder's score only, a miss
// moves the turn marker (the new one pops in, the old one swells, fades and ends disabled), and a
// refresh with nothing changed animates nothing.
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "tests/game/support/GameScreenFixture.h"

namespace {

using engine::Vec3;
using gametest::GameType;
using gametest::Near;

class DashboardTest : public gametest::GameScreenTest {
 protected:
  // Two-player game, slot 0 to play, the opening animations of the panels over.
  void OpenSettled() {
    Open(GameType::Multiplayer, gametest::kSmallTable, 0, 21);
    ASSERT_TRUE(WaitReady());
    h().Seconds(0.6f);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Animating(i), "") << "panel " << i << " at rest";
  }
  // What of a panel is animating, as a short list ("" when nothing).
  std::string Animating(int slot) {
    DashboardPlayer& p = panel(slot);
    std::string out;
    if (engine::IsTweening(p.scoreValue->transform())) out += "score ";
    if (engine::IsTweening(p.activeTurnIndicator->transform())) out += "marker-scale ";
    if (engine::IsTweening(p.activeTurnIndicator.get())) out += "marker-colour ";
    if (engine::IsTweening(p.visual->transform())) out += "visual ";
    if (engine::IsTweening(p.transform())) out += "panel ";
    return out;
  }
};

TEST_F(DashboardTest, FoundPairPunchesTheFindersScoreOnly) {
  OpenSettled();
  EXPECT_TRUE(panel(0).activeTurnIndicator->enabled()) << "the starting slot's marker";
  EXPECT_FALSE(panel(1).activeTurnIndicator->enabled()) << "the other one faded out at the start";
  auto [a, b] = FindPair(true);
  Tap(a);
  ASSERT_TRUE(WaitTurned(a));
  h().TapAt(b->transform());
  ASSERT_TRUE(Until([&] { return Score(0) == 1; }, 1, "the pair to count"));
  EXPECT_EQ(panel(0).scoreValue->text(), "1");
  EXPECT_EQ(Animating(0), "score ") << "the turn stays, so the marker does not move";
  EXPECT_EQ(Animating(1), "") << "the other panel does not animate at all";
  EXPECT_EQ(panel(1).scoreValue->text(), "0");
  h().Seconds(0.55f);
  EXPECT_EQ(Animating(0), "");
  EXPECT_EQ(panel(0).scoreValue->transform().localScale(), Vec3::One()) << "the punch swings back";
}

TEST_F(DashboardTest, MissMovesTheTurnMarker) {
  OpenSettled();
  auto [a, b] = FindPair(false);
  Tap(a);
  ASSERT_TRUE(WaitTurned(a));
  h().TapAt(b->transform());
  ASSERT_TRUE(Until([&] { return GameController::activePlayer == 1; }, 1, "the turn to pass"));
  engine::Image& gone = *panel(0).activeTurnIndicator;
  engine::Image& come = *panel(1).activeTurnIndicator;
  EXPECT_EQ(Animating(0), "marker-scale marker-colour ") << "no score punch on a miss";
  EXPECT_EQ(Animating(1), "marker-scale visual ");
  EXPECT_TRUE(come.enabled());
  EXPECT_EQ(come.color(), engine::Color::White());

  h().Seconds(0.25f + 2 * engine::HeadlessBackend::kStepSeconds);
  EXPECT_FALSE(gone.enabled()) << "the old marker ends disabled";
  EXPECT_TRUE(Near(gone.color().a, 0));
  EXPECT_EQ(gone.transform().localScale(), Vec3::One() * 1.15f) << "after swelling slightly";
  EXPECT_TRUE(come.enabled());
  h().Seconds(0.3f);
  EXPECT_EQ(Animating(1), "");
  EXPECT_EQ(come.transform().localScale(), Vec3::One());
  EXPECT_EQ(panel(1).visual->transform().localScale(), Vec3::One());
}

// Two misses in quick succession: the turn comes back to slot 0 while its marker is still fading
// from the first miss. The marker shown again stays shown for the whole turn; the fade it
// interrupted does not end by disabling it.
TEST_F(DashboardTest, AQuickSecondMissLeavesTheMarkerOfTheReturningSlot) {
  OpenSettled();
  auto [a, b] = FindPair(false);
  Tap(a);
  ASSERT_TRUE(WaitTurned(a));
  h().TapAt(b->transform());
  ASSERT_TRUE(Until([&] { return GameController::activePlayer == 1; }, 1, "the first miss"));
  const double firstMiss = engine::Time::time();
  auto [c, d] = FindPair(false);
  Tap(c);
  h().TapAt(d->transform());
  ASSERT_TRUE(Until([&] { return GameController::activePlayer == 0; }, 1, "the second miss"));
  ASSERT_LT(engine::Time::time() - firstMiss, 0.25) << "within the marker's fade";

  engine::Image& back = *panel(0).activeTurnIndicator;
  h().Seconds(0.6f);
  EXPECT_TRUE(back.enabled()) << "the marker of the slot to play";
  EXPECT_EQ(back.color(), engine::Color::White());
  EXPECT_FALSE(panel(1).activeTurnIndicator->enabled());
  EXPECT_EQ(Animating(0), "");
}

// The panel of the player who waits is dimmed, its pictures only (the score stays readable, the
// alphas are left to the fades); the turn brings it back, and a cleared table undims both.
TEST_F(DashboardTest, TheWaitingPlayersPanelIsDimmed) {
  OpenSettled();
  auto dim = [&](int slot) { return panel(slot).GetComponent<WaitingDim>(); };
  ASSERT_TRUE(dim(0) && dim(1));
  const engine::Color scoreColour = panel(1).scoreValue->color();
  auto expectDimmed = [&](int slot, bool dimmed) {
    EXPECT_FLOAT_EQ(dim(slot)->amount(), dimmed ? 1.f : 0.f) << "panel " << slot;
    const engine::Color c = panel(slot).visual->color();
    EXPECT_NEAR(c.r, dimmed ? dim(slot)->dimColor.r : 1.f, 1e-4f) << "panel " << slot;
    EXPECT_FLOAT_EQ(c.a, 1) << "panel " << slot;
    EXPECT_EQ(panel(slot).scoreValue->color(), scoreColour) << "panel " << slot;
  };
  expectDimmed(0, false);
  expectDimmed(1, true);
  auto [a, b] = FindPair(false);
  Uncover(a, b);
  ASSERT_EQ(GameController::activePlayer, 1);
  h().Seconds(dim(0)->duration + 0.05f);
  expectDimmed(0, true);
  expectDimmed(1, false);
  GameController::activePlayer = -1;  // as a cleared two-player table leaves it
  h().Seconds(dim(0)->duration + 0.05f);
  expectDimmed(0, false);
  expectDimmed(1, false);
}

// Tweens made by one refresh of both panels, and by a second refresh right after it.
TEST_F(DashboardTest, RefreshAnimatesOnlyWhatChangedSinceTheLastOne) {
  OpenSettled();
  const struct {
    const char* name;
    std::function<void()> change;
    int tweens;
  } cases[] = {
      {"nothing changed", [] {}, 0},
      {"slot 1's score", [] { (*GameController::score)[1] = 4; }, 1},
      {"the turn", [] { GameController::activePlayer = 1; }, 4},  // two punches, a swell and a fade
  };
  engine::TweenManager& tweens = h().engine().tweens();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const int before = tweens.ActiveCount();
    dash().UpdateVisualStates();
    EXPECT_EQ(tweens.ActiveCount() - before, c.tweens);
    const int again = tweens.ActiveCount();
    dash().UpdateVisualStates();
    EXPECT_EQ(tweens.ActiveCount(), again) << "the second refresh finds nothing new";
    h().Seconds(0.6f);
  }
  EXPECT_EQ(panel(1).scoreValue->text(), "4");
}

// A panel whose slot the scene sets outside 0 and 1 has no score to show: it says so once and
// stays as it is, and the other panel goes on.
TEST_F(DashboardTest, APanelOfNoSlotIsLoggedOnceAndLeftAlone) {
  OpenSettled();
  panel(1).playerIndex = 5;
  for (int i = 0; i < 3; ++i) dash().UpdateVisualStates();
  EXPECT_EQ(log.CountContaining("player slot 5 is neither 0 nor 1", engine::LogLevel::Error), 1);
  EXPECT_EQ(Animating(0), "");
}

}  // namespace
