// The home menu on the real home scene, through taps and the back key: its three button groups,
// the back button in every state, and the presses it must ignore.
#include <cmath>

#include "tests/flow/FlowSupport.h"
#include "toolkit/motion/Pulse.h"

namespace {

using State = Home::State;

class HomeTest : public flowtest::FlowTest {
 protected:
  Home* home() { return Find<Home>(); }
  // Taps play (and a player count) and lets the groups settle.
  void GoTo(State s) {
    if (s == State::Main) return;
    Tap(home()->buttonPlay.get());
    h().Seconds(0.3f);
    if (s == State::GameType) return;
    Tap(home()->buttonSingleplayer.get());
    h().Seconds(0.3f);
  }
  static bool Shown(HomeUISet* set) { return set->object()->activeInHierarchy(); }
  // The button's tilt about Z in degrees, within (-180, 180].
  static float Tilt(engine::Button* b) {
    float z = b->transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
};

TEST_F(HomeTest, BackButtonInEveryState) {
  const struct {
    State from, to;
    int backgroundRequests;
  } cases[] = {
      {State::Main, State::Main, 1},
      {State::GameType, State::Main, 0},
      {State::TableSetup, State::GameType, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "back from state " << static_cast<int>(c.from));
    Begin(4);
    SkipJingleToHome();
    GoTo(c.from);
    ASSERT_EQ(home()->state(), c.from);
    const int clicks = Clicks();
    Back();
    EXPECT_EQ(home()->state(), c.to);
    EXPECT_EQ(Clicks(), clicks + 1) << "the back press clicks";
    EXPECT_EQ(h().input().backgroundRequests(), c.backgroundRequests);
    EXPECT_EQ(Scene(), "1 Home");
    h().Seconds(0.3f);
    HomeUISet* sets[] = {home()->mainSet.get(), home()->gameTypeSet.get(),
                         home()->tableSetupSet.get()};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Shown(sets[i]), static_cast<int>(c.to) == i + 1)
          << "group " << i << " once settled";
  }
}

// Back from the player count: the play group comes back with a wobble at once, the player-count
// group fades out over 0.15 s and is then gone.
TEST_F(HomeTest, BackShowsThePlayGroupAndFadesThePlayerCountGroup) {
  SkipJingleToHome();
  GoTo(State::GameType);
  Back();
  HomeUISet* main = home()->mainSet.get();
  HomeUISet* gameType = home()->gameTypeSet.get();
  EXPECT_TRUE(Shown(main));
  EXPECT_FLOAT_EQ(main->canvasGroup->alpha(), 1.0f);
  const float tilt = std::abs(Tilt(home()->buttonPlay.get()));
  EXPECT_TRUE(tilt > 0.5f && tilt <= 5.0f) << "tilted by up to 5 degrees, is " << tilt;
  EXPECT_TRUE(Shown(gameType)) << "still fading";
  EXPECT_LT(gameType->canvasGroup->alpha(), 1.0f);
  h().Seconds(0.15f);
  EXPECT_FALSE(Shown(gameType));
  h().Seconds(0.15f);
  EXPECT_NEAR(Tilt(home()->buttonPlay.get()), 0.0f, 1e-3f) << "the wobble has settled";
}

TEST_F(HomeTest, TableButtonPressedTwiceLoadsOneGame) {
  SkipJingleToHome();
  GoTo(State::TableSetup);
  const int clicks = Clicks();
  engine::Button* small = home()->buttonTableSmall.get();
  Tap(small);
  EXPECT_EQ(home()->state(), State::LeavingToGame);
  ASSERT_TRUE(small->object()->activeInHierarchy()) << "the group is still fading out";
  Tap(small);
  Tap(home()->buttonTableLarge.get());
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(GameController::tableSetupIndex, 0);
  ASSERT_TRUE(UntilScene("2 Game", 2));
  h().Seconds(1);
  EXPECT_EQ(Loads("2 Game"), 1);
  EXPECT_EQ(GameController::gameType, GameController::GameType::Singleplayer);
  EXPECT_EQ(GameController::tableSetupIndex, 0);
}

// Buttons of a group that is not the current one do nothing: a hidden group's are not there to
// be hit, and a group fading out after a change still shows buttons that must be ignored.
TEST_F(HomeTest, ButtonsOfAnotherGroupAreIgnored) {
  SkipJingleToHome();
  int clicks = Clicks();
  Tap(home()->buttonMultiplayer.get());  // hidden on the play group
  EXPECT_EQ(home()->state(), State::Main);
  EXPECT_EQ(GameController::gameType, GameController::GameType::Unset);
  EXPECT_EQ(Clicks(), clicks);

  Tap(home()->buttonPlay.get());
  ASSERT_EQ(home()->state(), State::GameType);
  ASSERT_TRUE(home()->buttonPlay->object()->activeInHierarchy()) << "the play group is fading out";
  clicks = Clicks();
  Tap(home()->buttonPlay.get());
  EXPECT_EQ(home()->state(), State::GameType) << "play is not a choice of the player-count group";
  EXPECT_EQ(Clicks(), clicks);

  h().Seconds(0.3f);
  Back();
  ASSERT_EQ(home()->state(), State::Main);
  ASSERT_TRUE(home()->buttonMultiplayer->object()->activeInHierarchy());
  clicks = Clicks();
  Tap(home()->buttonMultiplayer.get());
  EXPECT_EQ(home()->state(), State::Main);
  EXPECT_EQ(GameController::gameType, GameController::GameType::Unset);
  EXPECT_EQ(Clicks(), clicks);
}

// While the screen fades (in after the jingle, out towards the game) neither buttons nor the
// back key do anything, not even click.
TEST_F(HomeTest, PressesDuringScreenFadesAreIgnored) {
  h().Start();
  h().Seconds(0.3f);
  h().input().Tap({10, 10});
  ASSERT_TRUE(UntilScene("1 Home", 1));
  Back();
  // The play button pops in late in the fade-in, after its pre-delay: tap it as soon as it is
  // there.
  engine::Button* play = home()->buttonPlay.get();
  ASSERT_TRUE(Until([&] { return play->transform().lossyScale().x > 0; }, 1, "the play button"));
  Tap(play);
  ASSERT_TRUE(Fader()->Ongoing()) << "both presses came within the fade-in";
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(h().input().backgroundRequests(), 0);
  ASSERT_TRUE(WaitFaderIdle());
  EXPECT_EQ(home()->state(), State::Main);

  GoTo(State::TableSetup);
  Tap(home()->buttonTableMedium.get());
  ASSERT_TRUE(Fader()->Ongoing());
  const int clicks = Clicks();
  Back();
  EXPECT_EQ(Clicks(), clicks);
  EXPECT_EQ(home()->state(), State::LeavingToGame);
  EXPECT_EQ(h().input().backgroundRequests(), 0);
  ASSERT_TRUE(UntilScene("2 Game", 2));
  EXPECT_EQ(GameController::tableSetupIndex, 1);
}

// Each group says what to choose as it appears, in the narrator's voice, the prompts of a group
// taking turns; the groups that are hidden when the menu opens stay silent.
TEST_F(HomeTest, EachGroupSpeaksItsPromptAsItAppears) {
  SkipJingleToHome();
  auto prompts = [&] {
    std::string out;
    for (const auto& e : audio().EventsOf(engine::AudioEventKind::Play))
      if (e.clip.rfind("prompt_", 0) == 0) out += e.clip + " ";
    return out;
  };
  EXPECT_EQ(prompts(), "prompt_play_0 ");
  GoTo(State::TableSetup);
  EXPECT_EQ(prompts(), "prompt_play_0 prompt_players_0 prompt_table_0 ");
  Back();
  EXPECT_EQ(prompts(), "prompt_play_0 prompt_players_0 prompt_table_0 prompt_players_1 ");
}

// The button to press swells slowly once nobody has touched the menu for a while, stops at a
// touch, and rests again after a few swells, so that a menu left alone comes to a stop.
TEST_F(HomeTest, TheButtonToPressPulsesAfterAQuietSpell) {
  SkipJingleToHome();
  engine::Transform& play = home()->buttonPlay->transform();
  Pulse* pulse = home()->buttonPlay->GetComponent<Pulse>();
  ASSERT_NE(pulse, nullptr);
  h().Seconds(0.5f);  // the play button's pop-in ends
  const engine::Vec3 normal = play.localScale();
  h().Seconds(pulse->idleDelay - 2);
  EXPECT_FALSE(pulse->pulsing());
  EXPECT_EQ(play.localScale(), normal);
  h().Seconds(1 + pulse->period * 0.5f);
  ASSERT_TRUE(pulse->pulsing());
  EXPECT_GT(play.localScale().x, normal.x * (1 + pulse->amplitude * 0.9f)) << "at its widest";

  h().input().Tap({10, 10});  // beside every button
  h().Frames(2);
  EXPECT_FALSE(pulse->pulsing()) << "a touch calms it";
  EXPECT_EQ(play.localScale(), normal);
  EXPECT_EQ(home()->state(), State::Main);

  h().Seconds(pulse->idleDelay + pulse->period * static_cast<float>(pulse->pulses) + 0.2f);
  EXPECT_FALSE(pulse->pulsing()) << "it rests after " << pulse->pulses << " swells";
  EXPECT_NEAR(play.localScale().x, normal.x, 1e-4f);
}

// The table buttons tell small from large at a glance: each is larger than the one before.
TEST_F(HomeTest, TableButtonsGrowWithTheTable) {
  SkipJingleToHome();
  GoTo(State::TableSetup);
  h().Seconds(0.5f);
  float last = 0;
  for (engine::Button* b : {home()->buttonTableSmall.get(), home()->buttonTableMedium.get(),
                            home()->buttonTableLarge.get()}) {
    const engine::Image* image = b->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    const float width = image->rectTransform()->size().x * b->transform().lossyScale().x;
    EXPECT_GT(width, last * 1.1f) << b->object()->name();
    last = width;
  }
}

}  // namespace
