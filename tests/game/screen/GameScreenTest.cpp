// The game screen on the real scenes: whole games played through taps to the result screen (one
// and two players), the back button at the moments that matter, and the background voices.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "tests/game/support/GameScreenFixture.h"
#include "toolkit/sound/CommonSound.h"

namespace {

using engine::Vec3;
using gametest::GameType;
using gametest::Near;
using KopLib::CommonSound::CommonSound;

constexpr float kStep = engine::HeadlessBackend::kStepSeconds;

class GameScreen : public gametest::GameScreenTest {
 protected:
  int Loads(const std::string& scene) {
    return log.Count(
        engine::Format("Scene '{0}' loaded (build index {1}).", scene, scene[0] - '0'));
  }
  int Clicks() { return audio().Count(engine::AudioEventKind::OneShot, "click"); }
  engine::AudioSource* MusicSource() {
    auto* m = KopLib::Music::Music::instance.get();
    return m ? m->GetComponent<engine::AudioSource>() : nullptr;
  }
  void Back() {
    h().input().PressKey(engine::Key::Escape);
    h().Frames(2);
  }
  // Finds and turns every pair, one after the other, until the table is empty.
  void ClearTheTable() {
    while (OnGameScreen() && !board().cards().empty() && !HasFatalFailure()) {
      auto [a, b] = FindPair(true);
      ASSERT_NE(a, nullptr);
      Uncover(a, b);
      FlyAway({a, b});
    }
  }
};

// A game to its end: after every pair the scores, the turn, the voice of the slot that played,
// the arm that reached for the cards and the pile the found cards flew to; then the cleared
// table (reported once, the pause of the game type, the winner highlight in the two-player
// game) and the result screen, whose voice is the winner's.
TEST_F(GameScreen, PlayedToTheEnd) {
  const struct {
    const char* name;
    GameType type;
    int table;
    int slot;           // who starts
    const char* moves;  // M: the active player finds a pair, X: turns two different pictures
    int score0, score1;
  } cases[] = {
      {"two players, slot 0 wins 2 : 1", GameType::Multiplayer, gametest::kSmallTable, 1, "MXMM", 2,
       1},
      {"two players, slot 1 wins 3 : 0 after two misses", GameType::Multiplayer,
       gametest::kSmallTable, 1, "XXMMM", 0, 3},
      {"two players, a 3 : 3 tie", GameType::Multiplayer, gametest::kMediumTable, 0, "MMMXMMM", 3,
       3},
      {"one player on slot 1, two misses", GameType::Singleplayer, gametest::kSmallTable, 1,
       "XMXMM", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.type, c.table, c.slot, 11);
    const bool two = c.type == GameType::Multiplayer;
    const int cardCount = board().Rows() * board().Cols();
    const Vec3 dashStart = dash().transform().position();
    const Vec3 panelStart[2] = {panel(0).transform().position(), panel(1).transform().position()};
    ASSERT_TRUE(WaitReady());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(panel(i).object()->activeSelf(), two) << "panels in the two-player game only";

    int expected[2] = {0, 0};
    int slot = c.slot;
    for (const char* m = c.moves; *m; ++m) {
      SCOPED_TRACE(std::string("move ") + std::to_string(m - c.moves) + " " + *m);
      const bool match = *m == 'M';
      ASSERT_EQ(GameController::activePlayer, slot);
      auto [a, b] = FindPair(match);
      ASSERT_NE(a, nullptr);
      BearArm& arm = *board().bearArm[static_cast<size_t>(slot)];
      const Vec3 reach{arm.uncoverOffset.x, arm.uncoverOffset.y, 0};
      const size_t mark = Mark();
      Tap(a);
      ASSERT_TRUE(WaitTurned(a));
      EXPECT_EQ(arm.transform().position(), a->transform().position() + reach)
          << "the active slot's arm";
      Tap(b);
      ASSERT_TRUE(WaitTurned(b));
      EXPECT_EQ(arm.transform().position(), b->transform().position() + reach);

      const std::vector<std::string> voices = PlaysSince(mark);
      const auto& sounds = *game().SoundDatabase();
      // Beside the voice, the effect of the outcome.
      int matchSounds = 0, missSounds = 0;
      for (size_t i = mark; i < audio().Events().size(); ++i) {
        const engine::AudioEvent& e = audio().Events()[i];
        if (e.kind != engine::AudioEventKind::OneShot) continue;
        matchSounds += e.clip == sounds.matchSound->Name();
        missSounds += e.clip == sounds.missSound->Name();
        if (e.clip == sounds.matchSound->Name() || e.clip == sounds.missSound->Name()) {
          EXPECT_FLOAT_EQ(e.scale, sounds.pairSoundsVolume);
        }
      }
      EXPECT_EQ(matchSounds, match ? 1 : 0);
      EXPECT_EQ(missSounds, match ? 0 : 1);
      if (match) {
        ++expected[slot];
        EXPECT_EQ(FromSet(voices, a->CardDef()->matchingCoupleVOSet[static_cast<size_t>(slot)]), 1);
        EXPECT_EQ(FromSet(voices, a->CardDef()->matchingCoupleVOSet[static_cast<size_t>(1 - slot)]),
                  0);
      } else {
        EXPECT_EQ(FromSet(voices, sounds.notMatchingCoupleVOSet[static_cast<size_t>(slot)]), 1);
        EXPECT_EQ(FromSet(voices, sounds.notMatchingCoupleVOSet[static_cast<size_t>(1 - slot)]), 0);
      }
      EXPECT_EQ(Score(0), expected[0]);
      EXPECT_EQ(Score(1), expected[1]);
      const int next = !match && two ? 1 - slot : slot;
      EXPECT_EQ(GameController::activePlayer, next)
          << "a miss passes the turn in the two-player game only";
      for (int i = 0; two && i < 2; ++i)
        EXPECT_EQ(panel(i).scoreValue->text(), std::to_string(expected[i]));

      if (match) {
        const Vec3 pile = two ? board().mpDiscardAnchor[static_cast<size_t>(slot)]->position()
                              : board().spDiscardAnchor->position();
        for (const Vec3& end : FlyAway({a, b}))
          EXPECT_LT(engine::Length(end - pile), gametest::kOnThePile)
              << "the found cards end on the slot's pile";
      } else {
        ASSERT_TRUE(Until([&] { return gametest::Idle(a) && gametest::Idle(b); }, 3,
                          "the miss to turn back"));
      }
      slot = next;
      ASSERT_TRUE(OnGameScreen()) << "the game goes on until the table is empty";
    }

    // The table is empty: FlyAway returned right after the frame of the last removal.
    ASSERT_TRUE(board().cards().empty());
    const double cleared = engine::Time::time();
    EXPECT_TRUE(game().timeoutAfterClearedOngoing());
    for (int n = 0; n < cardCount; ++n)
      EXPECT_EQ(log.Count(std::to_string(n) + " cards remaining on the board."), 1) << n;
    EXPECT_EQ(GameController::activePlayer, two ? -1 : slot)
        << "only the two-player game ends with no active slot";
    // A second notification during the pause changes nothing: no new tween, no new turn state.
    h().Seconds(1);
    const int tweens = h().engine().tweens().ActiveCount();
    const int active = GameController::activePlayer;
    game().BoardCleared();
    EXPECT_EQ(h().engine().tweens().ActiveCount(), tweens) << "the pause is not started again";
    EXPECT_EQ(GameController::activePlayer, active);

    ASSERT_TRUE(Until([&] { return fader().Ongoing(); }, 4, "the fade-out after the pause"));
    const float pause = static_cast<float>(engine::Time::time() - cleared);
    const float wanted = two ? game().timeoutAfterCleared : game().timeoutAfterClearedSingleplayer;
    EXPECT_GE(pause, wanted - 1e-3f);
    EXPECT_LE(pause, wanted + 2 * kStep);
    EXPECT_TRUE(Near(game().background->color().a, 0)) << "the background has faded away";

    const std::optional<int> winner = GameController::WinnerPlayer();
    if (two) {
      EXPECT_TRUE(Near(dash().transform().position().y, 0.15f)) << "the dashboard moves up";
      for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(panel(i).activeTurnIndicator->enabled()) << "both markers faded";
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("panel " + std::to_string(i));
        const bool loser = winner && *winner != i;
        const float x = panel(i).transform().position().x;
        const float wantedX = winner && *winner == i ? 0 : panelStart[i].x;
        EXPECT_TRUE(Near(x, wantedX)) << "the winner's panel glides to the centre, the others stay";
        EXPECT_TRUE(Near(panel(i).visual->color().a, loser ? 0.f : 1.f));
        EXPECT_TRUE(Near(panel(i).scoreValue->color().a, loser ? 0.f : 1.f));
        // The whole panel: the avatar the scene adds under the picture goes with it.
        int drawn = 0;
        for (engine::Graphic* g : panel(i).object()->GetComponentsInChildren<engine::Graphic>()) {
          if (g == panel(i).activeTurnIndicator.get()) continue;
          ++drawn;
          EXPECT_TRUE(Near(g->DrawColor().a, loser ? 0.f : 1.f)) << g->object()->name();
        }
        EXPECT_GE(drawn, 3) << "picture, score and avatar";
      }
    } else {
      EXPECT_EQ(dash().transform().position(), dashStart) << "no highlight in the one-player game";
    }

    // The game screen and its objects go with the scene; the configuration stays.
    const std::shared_ptr<SoundDatabaseSO> sounds = game().SoundDatabase();
    const size_t mark = Mark();
    ASSERT_TRUE(Until([&] { return Scene() == "3 Final"; }, 2, "the result screen"));
    h().Frames(2);
    const auto& finals = sounds->finalVOSet;
    const std::vector<std::string> voices = PlaysSince(mark);
    const int from0 = FromSet(voices, finals[0]), from1 = FromSet(voices, finals[1]);
    // The content has voices for a tie and for a child alone, which never name a winner.
    const int tie = FromSet(voices, sounds->finalTieVOSet);
    const int solo = FromSet(voices, sounds->finalSingleplayerVOSet);
    if (!two) {
      EXPECT_EQ(solo, 1) << "the one-player voice";
      EXPECT_EQ(from0 + from1 + tie, 0);
    } else if (winner) {
      EXPECT_EQ(*winner, c.score0 > c.score1 ? 0 : 1);
      EXPECT_EQ(*winner == 0 ? from0 : from1, 1) << "the winner's voice";
      EXPECT_EQ(*winner == 0 ? from1 : from0, 0);
      EXPECT_EQ(tie + solo, 0);
    } else {
      EXPECT_EQ(c.score0, c.score1);
      EXPECT_EQ(tie, 1) << "after a tie, the tie voice";
      EXPECT_EQ(from0 + from1 + solo, 0);
    }
    EXPECT_EQ(Score(0), c.score0);
    EXPECT_EQ(Score(1), c.score1);
    h().Seconds(1);
    EXPECT_EQ(Loads("3 Final"), 1);
  }
}

// The pause after a cleared one-player table shows the child cheering instead of an empty
// table; the two-player game keeps its winner highlight without it.
TEST_F(GameScreen, AClearedOnePlayerTableCheersThroughThePause) {
  for (GameType type : {GameType::Singleplayer, GameType::Multiplayer}) {
    const bool one = type == GameType::Singleplayer;
    SCOPED_TRACE(one ? "one player" : "two players");
    Open(type, gametest::kSmallTable, 0, 4);
    ClearedTableCheer* cheer = h().Find<ClearedTableCheer>();
    ASSERT_NE(cheer, nullptr);
    ASSERT_TRUE(WaitReady());
    EXPECT_FALSE(cheer->cheer->activeSelf()) << "hidden while the game is played";
    ClearTheTable();
    h().Step();
    ASSERT_TRUE(game().timeoutAfterClearedOngoing());
    EXPECT_EQ(cheer->cheer->activeSelf(), one);
    ASSERT_TRUE(Until([&] { return fader().Ongoing(); }, 4, "the fade-out after the pause"));
    EXPECT_EQ(cheer->cheer->activeInHierarchy(), one) << "through the whole pause";
  }
}

// The back button leaves to the home menu during play only: not while the opening fade-in runs
// and not once the table is cleared. Leaving clicks, fades the screen and the music out, and
// loads the home menu when the fade ends.
TEST_F(GameScreen, BackButtonLeavesOnlyDuringPlay) {
  enum class When { OpeningFadeIn, Playing, ClearedTablePause };
  const struct {
    const char* name;
    When when;
    bool leaves;
  } cases[] = {{"during the opening fade-in", When::OpeningFadeIn, false},
               {"during play", When::Playing, true},
               {"during the cleared-table pause", When::ClearedTablePause, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(GameType::Multiplayer, gametest::kSmallTable, 0, 2);
    switch (c.when) {
      case When::OpeningFadeIn:
        h().Frames(3);
        ASSERT_TRUE(fader().Ongoing());
        break;
      case When::Playing:
        ASSERT_TRUE(WaitReady());
        Tap(board().cards()[0]);
        break;
      case When::ClearedTablePause:
        ASSERT_TRUE(WaitReady());
        ClearTheTable();
        ASSERT_TRUE(OnGameScreen());
        ASSERT_TRUE(game().timeoutAfterClearedOngoing());
        ASSERT_FALSE(fader().Ongoing());
        break;
    }
    engine::AudioSource* music = MusicSource();
    ASSERT_NE(music, nullptr);
    const float volume = music->volume();
    const int clicks = Clicks();
    Back();
    h().Frames(6);
    if (c.leaves) {
      EXPECT_EQ(Clicks(), clicks + 1);
      EXPECT_TRUE(fader().Ongoing()) << "the screen fades out";
      EXPECT_LT(music->volume(), volume) << "the music fades out with it";
      EXPECT_EQ(Scene(), "2 Game") << "the home menu waits for the end of the fade";
      EXPECT_TRUE(Until([&] { return Scene() == "1 Home"; }, 1, "the home menu"));
    } else {
      EXPECT_EQ(Clicks(), clicks);
      EXPECT_EQ(music->volume(), volume);
      // The screen goes on as if nothing had been pressed.
      h().Seconds(c.when == When::ClearedTablePause ? 4 : 1.5f);
      EXPECT_EQ(Scene(), c.when == When::ClearedTablePause ? "3 Final" : "2 Game");
    }
    EXPECT_EQ(Loads("1 Home"), c.leaves ? 1 : 0);
  }
}

// A background voice is attempted 30 to 60 s apart (the defaults) and plays only when no voice
// is talking and the screen is not fading; a skipped attempt is not made up for later.
TEST_F(GameScreen, BackgroundVoiceOnlyIntoSilence) {
  enum class Around { Quiet, VoiceTalking, ScreenFading };
  const struct {
    const char* name;
    Around around;
    bool plays;
  } cases[] = {{"all is quiet", Around::Quiet, true},
               {"a voice is talking", Around::VoiceTalking, false},
               {"the screen is fading", Around::ScreenFading, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(GameType::Multiplayer, gametest::kSmallTable, 0, 13);
    const double opened = engine::Time::time();
    RandomVO* voices = h().Find<RandomVO>();
    ASSERT_NE(voices, nullptr);
    const float lo = voices->minPeriod * 60, hi = voices->maxPeriod * 60;
    ASSERT_EQ(lo, 30.f);
    ASSERT_EQ(hi, 60.f);
    const double next = voices->nextPlaybackTime();
    EXPECT_GE(next - opened, lo - kStep);
    EXPECT_LE(next - opened, hi);
    ASSERT_TRUE(Until([&] { return engine::Time::time() >= next - 0.2; }, hi + 1,
                      "shortly before the attempt"));

    const auto& sounds = *game().SoundDatabase();
    switch (c.around) {
      case Around::Quiet:
        break;
      case Around::VoiceTalking: {
        AudioClipRef longest;
        for (const AudioClipRef& clip : sounds.notMatchingCoupleVOSet[0].items)
          if (!longest || clip->LengthSeconds() > longest->LengthSeconds()) longest = clip;
        ASSERT_GT(longest->LengthSeconds(), 0.5);
        CommonSound::PlayVO(longest);
        break;
      }
      case Around::ScreenFading:
        fader().FadeIn();
        break;
    }
    const size_t mark = Mark();
    ASSERT_TRUE(Until([&] { return engine::Time::time() > next; }, 1, "the attempt"));
    const double attempt = engine::Time::time();
    if (c.around == Around::VoiceTalking) {
      ASSERT_TRUE(CommonSound::VOChannelIsPlaying());
    }
    if (c.around == Around::ScreenFading) {
      ASSERT_TRUE(fader().Ongoing());
    }
    EXPECT_EQ(FromSet(PlaysSince(mark), sounds.gameRandomBgVOSet), c.plays ? 1 : 0);
    EXPECT_GE(voices->nextPlaybackTime() - attempt, lo)
        << "the next attempt is scheduled at each attempt";
    EXPECT_LE(voices->nextPlaybackTime() - attempt, hi);
    h().Seconds(3);
    EXPECT_EQ(FromSet(PlaysSince(mark), sounds.gameRandomBgVOSet), c.plays ? 1 : 0)
        << "skipped, not postponed";
  }
}

}  // namespace
