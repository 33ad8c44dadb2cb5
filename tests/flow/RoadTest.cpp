// The road of whole games through input only: jingle, home menu, game, result, replay and the
// way home, with the fade colours and the music on the way; and the starting slots over games.
#include <set>
#include <vector>

#include "app/Autoplay.h"
#include "flow/VeltPlayerApp.h"
#include "tests/flow/FlowSupport.h"

namespace {

using engine::AudioEventKind;
using GameType = GameController::GameType;

// Audio events, scene loads and log lines pile up from one Begin to the next, so each count in
// these tests includes everything the run has done before. The helpers that use ASSERT return void
// because the macro leaves with a plain return, which ends the helper but not the calling test.
class RoadTest : public flowtest::FlowTest {
 protected:
  // The fade-in of a screen that has just loaded: running, from this colour.
  void ExpectFadingInFrom(engine::Color c, const char* what) {
    auto* f = Fader();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Ongoing()) << what;
    // Only red, green and blue are compared, because alpha moves during the fade; it just has to
    // be above zero still.
    const engine::Color now = f->overlay()->Color();
    EXPECT_EQ(engine::Color(now.r, now.g, now.b), c) << what;
    EXPECT_GT(now.a, 0.0f) << what;
  }
  // A screen's first frame has run: the frame that loaded it.
  void UntilLoaded(const std::string& scene) { ASSERT_TRUE(UntilScene(scene, 12)); }
  // The set number is the single digit right after "final": a clip starting with "final1" gives
  // '1' - '0' = 1. The length check keeps a clip named just "final" from being read past its name.
  std::vector<int> VoiceSets() {
    std::vector<int> sets;
    for (const auto& e : audio().EventsOf(AudioEventKind::Play))
      if (e.clip.rfind("final", 0) == 0 && e.clip.size() > 5) sets.push_back(e.clip[5] - '0');
    return sets;
  }
  // "activePlayer set to N" lines so far, as N.
  std::vector<int> StartingSlots() {
    // The prefix is 20 characters long, so the number starts at index 20; the slots come out in
    // log order, one per line.
    std::vector<int> slots;
    for (const auto& e : log.Entries())
      if (e.text.rfind("activePlayer set to ", 0) == 0)
        slots.push_back(std::stoi(e.text.substr(20)));
    return slots;
  }
  // Lets the built-in player play `games` games from the start of the run.
  void Autoplay(int players, int table, int games) {
    Autoplayer player(Autoplayer::Choice{players, table, games});
    // The source is in place before Start, so that the player can act from the first frame on.
    h().input().SetInputSource([&](engine::InputFrame& in) { player.Act(h().world(), in); });
    h().Start();
    // The time limit grows with the work: three games get 270.
    ASSERT_TRUE(
        Until([&] { return player.finished(); }, 90.0f * games, "the built-in player's games"));
    h().input().SetInputSource(nullptr);
  }
};

TEST_F(RoadTest, FromTheJingleThroughTwoGamesAndHome) {
  Begin(11);
  h().Start();
  // Half a second is past the jingle's 0.1 s start delay but well before its animation ends, so
  // the tap is what leads home.
  h().Seconds(0.5f);
  ASSERT_EQ(audio().Count(AudioEventKind::Play, "jingle"), 1);
  h().input().Tap({640, 360});
  UntilLoaded("1 Home");
  ExpectFadingInFrom(engine::Color::White(), "home after the jingle");
  h().Seconds(0.25f);
  ExpectFadingInFrom(engine::Color::White(), "still white half-way");
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "home"), 1);
  ASSERT_TRUE(WaitFaderIdle());

  ASSERT_NE(MusicSource(), nullptr);
  const float musicVolume = MusicSource()->volume();
  ChooseOnHome(2, 0);
  EXPECT_EQ(Find<Home>()->state(), Home::State::LeavingToGame);
  EXPECT_EQ(Clicks(), 3) << "play, two players, small table";
  h().Seconds(0.25f);
  EXPECT_LT(MusicSource()->volume(), musicVolume) << "the menu music fades out with the screen";
  EXPECT_EQ(GameController::gameType, GameType::Multiplayer);
  EXPECT_EQ(GameController::tableSetupIndex, 0);
  UntilLoaded("2 Game");
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 1);
  ExpectFadingInFrom(engine::Color::Black(), "the game after the menu");
  // Kept now because a mismatch passes the turn and changes activePlayer. Either slot may start,
  // so the score, winner and voice below are derived from this value.
  const int starter = GameController::activePlayer;
  ASSERT_TRUE(starter == 0 || starter == 1);

  // A child who never misses: the starting slot finds all three pairs of the small table.
  PlayOutGame();
  std::array<int32_t, 2> expected{};
  // A found pair keeps the turn, so the other slot never plays: starter 1 gives {0, 3}.
  expected[static_cast<size_t>(starter)] = 3;
  EXPECT_EQ(*GameController::score, expected);
  EXPECT_EQ(GameController::WinnerPlayer(), starter);
  EXPECT_EQ(VoiceSets(), std::vector<int>{starter}) << "the winner's result voice";
  ExpectFadingInFrom(engine::Color::Black(), "the result screen");
  ASSERT_TRUE(WaitFaderIdle());

  Tap(Find<Final>()->buttonReplay.get());
  UntilLoaded("2 Game");
  EXPECT_TRUE(VeltPlayerApp::Scenes::Final().WasPrevious());
  EXPECT_EQ(GameController::gameType, GameType::Multiplayer);
  EXPECT_EQ(GameController::tableSetupIndex, 0);
  // One more frame lets the replayed game start its music if it were going to; the count of 1 is
  // still the play from the first game.
  h().Step();
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 1) << "the game music went on";
  EXPECT_EQ(*GameController::score, (std::array<int32_t, 2>{0, 0})) << "a fresh game";
  PlayOutGame();
  ASSERT_TRUE(WaitFaderIdle());

  Tap(Find<Final>()->buttonHome.get());
  UntilLoaded("1 Home");
  ExpectFadingInFrom(engine::Color::Black(), "home after the result screen");
  EXPECT_TRUE(VeltPlayerApp::Scenes::Final().WasPrevious());
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "home"), 2) << "the home music again";
  ASSERT_TRUE(WaitFaderIdle());
  EXPECT_EQ(Find<Home>()->state(), Home::State::Main);
  EXPECT_EQ(GameController::gameType, GameType::Multiplayer) << "the menu keeps the last choices";
  // One game load came from the menu and one from the replay; home was loaded after the jingle and
  // after the second result.
  EXPECT_EQ(Loads("2 Game"), 2);
  EXPECT_EQ(Loads("3 Final"), 2);
  EXPECT_EQ(Loads("1 Home"), 2);
}

TEST_F(RoadTest, BackFromTheGameFadesHomeInFromTheDefaultColour) {
  SkipJingleToHome();
  ChooseOnHome(1, 1);
  UntilLoaded("2 Game");
  // With the first fade over, the one checked on the home screen can only be a new one.
  ASSERT_TRUE(WaitFaderIdle());
  Back();
  UntilLoaded("1 Home");
  ExpectFadingInFrom(engine::Color::Black(), "home after the game");
  EXPECT_TRUE(VeltPlayerApp::Scenes::Game().WasPrevious());
}

TEST_F(RoadTest, OnePlayerAlternatesTheStartingSlot) {
  // Three games show the slot switching both ways, to 1 and back to 0.
  Autoplay(1, 0, 3);
  EXPECT_EQ(StartingSlots(), (std::vector<int>{0, 1, 0}));
}

TEST_F(RoadTest, TwoPlayersDrawTheStartingSlot) {
  std::set<int> seen;
  // Fixed seeds make the draws repeatable: eight runs of two games give sixteen starts, and the
  // set must hold both slots by the end.
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    Begin(seed);
    Autoplay(2, 0, 2);
    const auto slots = StartingSlots();
    ASSERT_EQ(slots.size(), 2u);
    seen.insert(slots.begin(), slots.end());
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1})) << "both slots start over these seeds";
}

}  // namespace
