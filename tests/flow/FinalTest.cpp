// The result screen on the real scene: the winner's voice, the way home (button or back key),
// the replay that keeps the game music going, and the home button's hover wobble.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/tween/TransformTweens.h"
#include "flow/VeltPlayerApp.h"
#include "tests/flow/FlowSupport.h"

namespace {

using engine::AudioEventKind;
using GameType = GameController::GameType;
using KopLib::Music::Music;
using KopLib::Music::MusicTrack;

class FinalTest : public flowtest::FlowTest {
 protected:
  // The result screen as a finished game leaves it (gameType Unset: opened on its own).
  void Open(GameType type, int a, int b, int table = 0) {
    GameController::gameType = type;
    GameController::tableSetupIndex = table;
    if (type != GameType::Unset) GameController::score = std::array<int32_t, 2>{a, b};
    h().Load("3 Final");
  }
  Final* final() { return Find<Final>(); }
  // The result voices that started, by set: "final0_*" are finalVOSet[0]'s, "final1_*" [1]'s.
  std::vector<int> VoiceSets() {
    std::vector<int> sets;
    for (const auto& e : audio().EventsOf(AudioEventKind::Play))
      if (e.clip.rfind("final", 0) == 0 && e.clip.size() > 5) sets.push_back(e.clip[5] - '0');
    return sets;
  }
  // The game music as it plays when a game has ended.
  void GameMusicPlaying() {
    ASSERT_TRUE(Music::instance);
    Music::instance->Play(MusicTrack::Game);
    h().Step();
    ASSERT_TRUE(MusicSource()->isPlaying());
  }
  engine::Vec2 ScreenPoint(engine::Transform& t) {
    return engine::Camera::main()->WorldToScreenPoint(t.position());
  }
};

TEST_F(FinalTest, VoiceOfTheWinner) {
  const struct {
    int a, b;
    const char* line;
    int set;
  } cases[] = {{6, 4, "WinnerPlayer is 0.", 0},
               {3, 7, "WinnerPlayer is 1.", 1},
               {0, 1, "WinnerPlayer is 1.", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ":" << c.b);
    Begin(9);
    Open(GameType::Multiplayer, c.a, c.b);
    EXPECT_EQ(log.Count(c.line, engine::LogLevel::Info), 1);
    EXPECT_EQ(VoiceSets(), std::vector<int>{c.set});
    EXPECT_TRUE(Fader()->Ongoing()) << "the screen fades in on its first frame";
    EXPECT_EQ(Fader()->overlay()->Color().r, 0.0f) << "from the default colour";
  }
}

// After a tie each run picks one of the two sets at random, and over several runs both occur.
TEST_F(FinalTest, TiePicksARandomSet) {
  std::set<int> seen;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Begin(seed);
    Open(GameType::Multiplayer, 3, 3);
    EXPECT_EQ(log.Count("WinnerPlayer is unset.", engine::LogLevel::Info), 1);
    auto sets = VoiceSets();
    ASSERT_EQ(sets.size(), 1u);
    seen.insert(sets[0]);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_F(FinalTest, OpenedOnItsOwnSimulatesAnEmptyResult) {
  Open(GameType::Unset, 0, 0);
  EXPECT_EQ(log.Count("Opening Game Scene directly in Editor, using simulated values.",
                      engine::LogLevel::Warning),
            1);
  ASSERT_TRUE(GameController::score.has_value());
  EXPECT_EQ(*GameController::score, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(log.Count("WinnerPlayer is unset."), 1);
  EXPECT_EQ(VoiceSets().size(), 1u);
}

// The home button and the back key leave alike: one click, the fade-out, the music fading out,
// then the home menu; presses during that fade are ignored.
TEST_F(FinalTest, HomeButtonAndBackKeyLeaveAlike) {
  for (bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "back key" : "home button");
    Begin(6);
    Open(GameType::Multiplayer, 6, 4);
    GameMusicPlaying();
    const float musicVolume = MusicSource()->volume();
    ASSERT_TRUE(WaitFaderIdle());
    const int clicks = Clicks();
    if (backKey)
      Back();
    else
      Tap(final()->buttonHome.get());
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_TRUE(Fader()->Ongoing());
    Back();
    Tap(final()->buttonReplay.get());
    EXPECT_EQ(Clicks(), clicks + 1) << "presses during the fade-out are ignored";
    h().Seconds(0.25f);
    EXPECT_LT(MusicSource()->volume(), musicVolume) << "the music fades out";
    EXPECT_GT(MusicSource()->volume(), 0.0f);
    ASSERT_TRUE(UntilScene("1 Home", 1));
    EXPECT_EQ(Loads("1 Home"), 1);
    EXPECT_EQ(Loads("2 Game"), 0);
    EXPECT_TRUE(VeltPlayerApp::Scenes::Final().WasPrevious());
  }
}

TEST_F(FinalTest, ReplayKeepsTheGameMusicAndTheChoices) {
  Open(GameType::Multiplayer, 6, 4, 1);
  GameMusicPlaying();
  const float musicVolume = MusicSource()->volume();
  const int plays = audio().Count(AudioEventKind::Play, "game");
  ASSERT_EQ(plays, 1);
  ASSERT_TRUE(WaitFaderIdle());
  const int clicks = Clicks();
  Tap(final()->buttonReplay.get());
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_TRUE(UntilScene("2 Game", 1));
  h().Seconds(1.5f);  // the game screen's first frame asks for its music
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), plays) << "no restart of the music";
  EXPECT_EQ(audio().Count(AudioEventKind::Stop, "game"), 0);
  EXPECT_FLOAT_EQ(MusicSource()->volume(), musicVolume);
  EXPECT_TRUE(MusicSource()->isPlaying());
  EXPECT_EQ(GameController::gameType, GameType::Multiplayer);
  EXPECT_EQ(GameController::tableSetupIndex, 1);
  Board* board = Find<Board>();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Rows() * board->Cols(), 12) << "the medium table again";
  EXPECT_TRUE(VeltPlayerApp::Scenes::Final().WasPrevious());
}

// Each hover wobble runs from the position stored on the first frame back to it; a hover
// while it runs, or during a fade, starts nothing.
// The last tap of a game can leave the mouse right where the home button appears: it enters
// the button before the screen's first frame, which must not move the button anywhere.
TEST_F(FinalTest, APointerRestingOnHomeAsTheScreenOpensLeavesTheButtonInPlace) {
  Open(GameType::Multiplayer, 6, 4);
  const engine::Vec3 authored = final()->buttonHome->transform().position();
  h().input().MovePointer(ScreenPoint(final()->buttonHome->transform()));
  h().Step();
  h().Load("3 Final");
  ASSERT_TRUE(WaitFaderIdle());
  h().Seconds(1);
  const engine::Vec3 now = final()->buttonHome->transform().position();
  EXPECT_NEAR(now.x, authored.x, 1e-4f);
  EXPECT_NEAR(now.y, authored.y, 1e-4f);
}

TEST_F(FinalTest, HomeHoverWobbleAlwaysStartsFromTheStoredPosition) {
  Open(GameType::Multiplayer, 6, 4);
  engine::Transform& button = final()->buttonHome->transform();
  const engine::Vec3 home = button.position();
  const engine::Vec2 on = ScreenPoint(button), off{10, 10};
  auto moveTo = [&](engine::Vec2 p) {
    h().input().MovePointer(p);
    h().Step();
  };

  moveTo(on);
  EXPECT_FALSE(engine::IsTweening(button)) << "no wobble during the fade-in";
  moveTo(off);
  ASSERT_TRUE(WaitFaderIdle());

  // One wobble: the button's offsets from the stored position, frame by frame; with
  // `reenterAt`, the pointer leaves in that frame and comes back in the next.
  auto wobble = [&](int reenterAt) {
    std::vector<float> dy;
    moveTo(on);
    for (int f = 0; f < 36; ++f) {
      dy.push_back(button.position().y - home.y);
      if (f == reenterAt) h().input().MovePointer(off);
      if (f == reenterAt + 1) h().input().MovePointer(on);
      h().Step();
    }
    moveTo(off);
    return dy;
  };
  auto expectSame = [](const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << "frame " << i;
  };
  const std::vector<float> first = wobble(-10);
  float peak = 0;
  for (float d : first) peak = std::max(peak, std::abs(d));
  EXPECT_GT(peak, 0.01f) << "the button wobbles";
  EXPECT_FALSE(engine::IsTweening(button));
  EXPECT_NEAR(button.position().y, home.y, 1e-4f) << "and comes back";

  // Something displaced the button: the next wobble still starts from the stored position.
  button.SetPosition(home + engine::Vec3{0, 0.8f, 0});
  expectSame(wobble(-10), first);
  // Leaving and entering again mid-wobble does not restart it.
  expectSame(wobble(8), first);
  EXPECT_NEAR(button.position().y, home.y, 1e-4f);
}

}  // namespace
