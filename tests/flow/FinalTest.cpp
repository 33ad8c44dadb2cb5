// The result screen on the real scene: the winner's voice, the way home (button or back key),
// the replay that keeps the game music going, and the home button's hover wobble.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/tween/TransformTweens.h"
#include "flow/ResultShow.h"
#include "flow/VeltPlayerApp.h"
#include "tests/flow/FlowSupport.h"
#include "toolkit/motion/Confetti.h"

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
      if (e.clip.rfind("final", 0) == 0 && e.clip.size() > 5 && std::isdigit(e.clip[5]))
        sets.push_back(e.clip[5] - '0');
    return sets;
  }
  // Result voices of the sets for a tie and a one-player game.
  int Plays(const std::string& prefix) {
    int n = 0;
    for (const auto& e : audio().EventsOf(AudioEventKind::Play)) n += e.clip.rfind(prefix, 0) == 0;
    return n;
  }
  // The configuration the result screen will load, to take a set out of it first.
  SoundDatabaseSO& Sounds() {
    return *engine::AssetStore::Load<GameConfigSO>("config/game.json")->soundDatabase;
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

// After a tie the content's tie voices speak; a content without them has each run pick one of
// the two winner sets at random, and over several runs both occur.
TEST_F(FinalTest, TieSpeaksTheTieVoicesOrARandomSet) {
  std::set<int> seen;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Begin(seed);
    const bool withTieSet = seed % 4 == 0;
    if (!withTieSet) Sounds().finalTieVOSet.items.clear();
    Open(GameType::Multiplayer, 3, 3);
    EXPECT_EQ(log.Count("WinnerPlayer is unset.", engine::LogLevel::Info), 1);
    auto sets = VoiceSets();
    EXPECT_EQ(Plays("final_tie_"), withTieSet ? 1 : 0);
    ASSERT_EQ(sets.size(), withTieSet ? 0u : 1u);
    if (!withTieSet) seen.insert(sets[0]);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

// A child alone hears the one-player voices, whichever slot the game gave them; a content
// without them falls back to the voice of the slot that played.
TEST_F(FinalTest, OnePlayerHearsTheOnePlayerVoices) {
  for (bool withSoloSet : {true, false}) {
    SCOPED_TRACE(withSoloSet ? "with the set" : "without it");
    for (int slot = 0; slot < 2; ++slot) {
      Begin(3);
      if (!withSoloSet) Sounds().finalSingleplayerVOSet.items.clear();
      Open(GameType::Singleplayer, slot == 0 ? 6 : 0, slot == 1 ? 6 : 0);
      EXPECT_EQ(Plays("final_solo_"), withSoloSet ? 1 : 0);
      EXPECT_EQ(VoiceSets(), withSoloSet ? std::vector<int>{} : std::vector<int>{slot});
      EXPECT_EQ(Plays("final_tie_"), 0);
    }
  }
}

// The screen shows the outcome: the winner's panel in the middle with the winner's pictures and
// score and the other one small on its own side; after a tie both panels with their scores; after
// a one-player game the child's panel with every pair found. Only the fitting group is shown.
TEST_F(FinalTest, ShowsTheOutcome) {
  const struct {
    const char* name;
    GameType type;
    int a, b;
    ResultShow::Outcome outcome;
  } cases[] = {{"slot 0 wins 4 : 2", GameType::Multiplayer, 4, 2, ResultShow::Outcome::Win},
               {"slot 1 wins 1 : 5", GameType::Multiplayer, 1, 5, ResultShow::Outcome::Win},
               {"a 3 : 3 tie", GameType::Multiplayer, 3, 3, ResultShow::Outcome::Tie},
               {"one player on slot 1", GameType::Singleplayer, 0, 6, ResultShow::Outcome::Solo},
               {"opened on its own", GameType::Unset, 0, 0, ResultShow::Outcome::Tie}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(2);
    Open(c.type, c.a, c.b);
    ResultShow* show = Find<ResultShow>();
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->outcome(), c.outcome) << "from the first frame on";
    h().Seconds(1);  // the panels have popped in
    EXPECT_EQ(show->winGroup->activeSelf(), c.outcome == ResultShow::Outcome::Win);
    EXPECT_EQ(show->tieGroup->activeSelf(), c.outcome == ResultShow::Outcome::Tie);
    EXPECT_EQ(show->soloGroup->activeSelf(), c.outcome == ResultShow::Outcome::Solo);
    auto expectPanel = [&](const ResultPanel& p, int slot, int pairs) {
      EXPECT_EQ(p.visual->sprite(), show->panelSprites[static_cast<size_t>(slot)]);
      EXPECT_EQ(p.avatar->sprite(), show->avatarSprites[static_cast<size_t>(slot)]);
      EXPECT_EQ(p.score->text(), std::to_string(pairs));
    };
    switch (c.outcome) {
      case ResultShow::Outcome::Win: {
        const int w = c.a > c.b ? 0 : 1;
        expectPanel(*show->winner, w, w == 0 ? c.a : c.b);
        expectPanel(*show->runnerUp, 1 - w, w == 0 ? c.b : c.a);
        const float x = show->runnerUp->transform().position().x;
        EXPECT_EQ(x < 0, w == 1) << "the other slot on its own side of the screen";
        EXPECT_NEAR(show->winner->transform().position().x, 0, 1e-4f) << "the winner in the middle";
        EXPECT_GT(show->winner->transform().lossyScale().x,
                  show->runnerUp->transform().lossyScale().x);
        break;
      }
      case ResultShow::Outcome::Tie:
        expectPanel(*show->tie[0], 0, c.a);
        expectPanel(*show->tie[1], 1, c.b);
        EXPECT_EQ(show->tie[0]->transform().lossyScale(), show->tie[1]->transform().lossyScale())
            << "equal";
        break;
      case ResultShow::Outcome::Solo:
        expectPanel(*show->solo, 0, c.a + c.b);
        break;
    }
  }
}

// The confetti keeps falling: every piece moves down from frame to frame, stays in its
// rectangle, and comes in again at the top.
TEST_F(FinalTest, ConfettiKeepsFalling) {
  Open(GameType::Multiplayer, 4, 2);
  Confetti* confetti = Find<Confetti>();
  ASSERT_NE(confetti, nullptr);
  const std::vector<engine::Vec3> start = confetti->PiecePositions();
  ASSERT_EQ(static_cast<int>(start.size()), confetti->count);
  h().Frames(10);
  const std::vector<engine::Vec3> later = confetti->PiecePositions();
  ASSERT_EQ(later.size(), start.size());
  int fell = 0;
  for (size_t i = 0; i < start.size(); ++i) fell += later[i].y < start[i].y;
  EXPECT_GE(fell, static_cast<int>(start.size()) - 2) << "all but those that came in again";
  const float fallTime = confetti->area.y / (confetti->fallSpeed * 0.6f);
  h().Seconds(fallTime);
  for (const engine::Vec3& p : confetti->PiecePositions()) {
    EXPECT_LE(std::abs(p.y), confetti->area.y / 2 + 1e-3f);
    EXPECT_LE(std::abs(p.x), confetti->area.x / 2 + confetti->sway + 1e-3f);
  }
}

TEST_F(FinalTest, OpenedOnItsOwnSimulatesAnEmptyResult) {
  Open(GameType::Unset, 0, 0);
  EXPECT_EQ(log.Count("Opening Game Scene directly in Editor, using simulated values.",
                      engine::LogLevel::Warning),
            1);
  ASSERT_TRUE(GameController::score.has_value());
  EXPECT_EQ(*GameController::score, (std::array<int32_t, 2>{0, 0}));
  EXPECT_EQ(log.Count("WinnerPlayer is unset."), 1);
  EXPECT_EQ(Plays("final_tie_"), 1) << "0 : 0 is a tie";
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
