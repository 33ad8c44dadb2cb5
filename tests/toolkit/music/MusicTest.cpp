// The music player, driven frame by frame with the recording audio device.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/music/Music.h"

using namespace engine;
using KopLib::Music::Music;
using KopLib::Music::MusicTrack;
using KopLib::Music::MusicTracklistSO;

namespace {

// A player with an audio source and a two-entry track list is driven by play and stop requests,
// and the tests read the source's volume and state along with the play events kept by the
// recording device. The event counts tell a track that goes on from one that was started again,
// which the source alone cannot show. The volume the source has at the player's creation step is
// the one that later plays and fades return to. The player is a single shared instance, so a
// second one beside a living one removes itself.
class MusicTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    KopLib::Music::RegisterMusicTypes();
  }

  // A player built in code: the fields are set before its creation step, as a scene would.
  Music* MakePlayer(float volume = 0.8f, Transform* parent = nullptr) {
    SceneObject* o = world().CreateObject("Music", parent);
    // Kept inactive until everything is in place, since the creation step runs on activation and
    // reads the volume set below.
    o->SetActive(false);
    source = o->AddComponent<AudioSource>();
    source->SetVolume(volume);
    Music* m = o->AddComponent<Music>();
    tracks = std::make_shared<MusicTracklistSO>();
    // The position in the list decides which clip a track plays: slot 0 is Home and slot 1 is
    // Game.
    tracks->tracks = {toolkittest::MakeClip("home", 30), toolkittest::MakeClip("game", 30)};
    m->tracklist = tracks;
    o->SetActive(true);
    return m;
  }

  AudioSource* source = nullptr;
  std::shared_ptr<MusicTracklistSO> tracks;
};

TEST_F(MusicTest, RequestForTheCurrentTrackChangesNothing) {
  Start();
  Music* m = MakePlayer();
  m->Play(MusicTrack::Game);
  Frames(10);
  m->Play(MusicTrack::Game);
  Frames(10);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 1) << "the track is not restarted";
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(m->CurrentTrack(), MusicTrack::Game);

  // During a fade the same request cancels the fade and leaves the volume where it got to.
  m->StopWithFadeOut(1);
  Frames(30);
  float reached = source->volume();
  // 30 frames are half of the 1 s fade, so the volume is near 0.4 here.
  EXPECT_LT(reached, 0.8f);
  m->Play(MusicTrack::Game);
  Frames(60);
  // Had the fade gone on, these 60 frames would have carried it past its end, with the volume at 0
  // and no current track.
  EXPECT_FLOAT_EQ(source->volume(), reached);
  EXPECT_EQ(m->CurrentTrack(), MusicTrack::Game);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 1);
}

TEST_F(MusicTest, AnotherTrackReplacesTheCurrentOneAtTheInitialVolume) {
  Start();
  Music* m = MakePlayer(0.8f);
  m->Play(MusicTrack::Game, true);
  EXPECT_TRUE(source->loop());
  m->StopWithFadeOut(1);
  Frames(30);
  ASSERT_LT(source->volume(), 0.8f);
  m->Play(MusicTrack::Home);
  EXPECT_FLOAT_EQ(source->volume(), 0.8f);
  EXPECT_EQ(source->clip()->Name(), "home");
  EXPECT_EQ(m->CurrentTrack(), MusicTrack::Home);
  // The cancelled fade had 30 frames left, so 90 would have shown any step of it that still ran.
  Frames(90);
  EXPECT_FLOAT_EQ(source->volume(), 0.8f) << "the fade was cancelled";
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop()) << "the one-argument form keeps the loop flag";
}

// The fade follows game time: (time scale, frame) -> expected smoothstep of t / L.
TEST_F(MusicTest, FadeOutFollowsGameTimeAndThenStops) {
  struct Case {
    float timeScale;
    int frames;
    float gameSeconds;
  };
  // The cases come in pairs with equal game time: 15 frames at full speed and 30 at half speed are
  // both 0.25 s and must give the same volume.
  for (Case c :
       {Case{1, 15, 0.25f}, Case{1, 24, 0.4f}, Case{0.5f, 30, 0.25f}, Case{0.5f, 48, 0.4f}}) {
    SCOPED_TRACE(testing::Message() << "timeScale " << c.timeScale << " frames " << c.frames);
    // Each case starts afresh, because a new player beside the one from the previous case would
    // count as a copy and be removed.
    Start();
    Music* m = MakePlayer(0.8f);
    m->Play(MusicTrack::Home);
    Time::setTimeScale(c.timeScale);
    m->StopWithFadeOut(0.5f);
    EXPECT_FLOAT_EQ(source->volume(), 0.8f) << "the first step sets the initial volume";
    Frames(c.frames);
    float u = c.gameSeconds / 0.5f;
    float s = 3 * u * u - 2 * u * u * u;
    // At 0.25 s u and s are both 0.5, so the volume is 0.4; at 0.4 s u = 0.8 and s = 0.896, which
    // leaves 0.8 * 0.104 = 0.083.
    EXPECT_NEAR(source->volume(), 0.8f * (1 - s), 1e-3f);
    EXPECT_EQ(m->CurrentTrack(), MusicTrack::Home) << "still current while fading";
    // Runs up to two frames past the end of the fade. At half speed the fade takes 60 frames, so
    // after the first 30 another 32 follow.
    Frames(static_cast<int>(0.5f / c.timeScale * 60) + 2 - c.frames);
    EXPECT_EQ(m->CurrentTrack(), MusicTrack::None);
    EXPECT_FALSE(source->isPlaying());
    Time::setTimeScale(1);
  }
}

TEST_F(MusicTest, ZeroLengthFadeHoldsOneFrameAndStopsOnTheNext) {
  Start();
  Music* m = MakePlayer(0.6f);
  m->Play(MusicTrack::Game);
  // Set below the initial volume on purpose, to tell a fade that begins at the initial volume from
  // one that begins at the current one.
  source->SetVolume(0.2f);
  m->StopWithFadeOut(0);
  EXPECT_FLOAT_EQ(source->volume(), 0.6f) << "back to the initial volume, also from a lower one";
  EXPECT_TRUE(source->isPlaying());
  Frame();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(m->CurrentTrack(), MusicTrack::None);
  // With no current track the same track starts again from the beginning at full volume.
  m->Play(MusicTrack::Game);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 2);
  EXPECT_FLOAT_EQ(source->volume(), 0.6f);
}

TEST_F(MusicTest, StopIsImmediateAndKeepsTheVolume) {
  Start();
  Music* m = MakePlayer(0.7f);
  m->Play(MusicTrack::Home);
  m->StopWithFadeOut(1);
  Frames(30);
  float reached = source->volume();
  m->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(m->CurrentTrack(), MusicTrack::None);
  // The volume is left part way down; it is the next start of a track that brings it back.
  EXPECT_FLOAT_EQ(source->volume(), reached);
}

TEST_F(MusicTest, PlayerSurvivesLoadsAndALaterCopyRemovesItself) {
  // The two lists use different clip names, so the recorded events show which player's list a
  // sound came from.
  content.Write("music/home.wav", toolkittest::WavBytes(20));
  content.Write("music/game.wav", toolkittest::WavBytes(20));
  content.Write("music/other.wav", toolkittest::WavBytes(20));
  content.Write(
      "config/tracks.json",
      R"({"type": "MusicTracklistSO", "fields": {"tracks": ["music/home.wav", "music/game.wav"]}})");
  content.Write(
      "config/other.json",
      R"({"type": "MusicTracklistSO", "fields": {"tracks": ["music/other.wav", "music/other.wav"]}})");
  content.Write("scenes/a.json", R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "fields": {"volume": 0.5, "loop": true}},
      {"type": "Music", "fields": {"playTrack0OnStart": true, "tracklist": "config/tracks.json"}}]}]})");
  // Both slots hold the same clip, so whichever track the copy might start would be counted as
  // "other".
  content.Write("scenes/b.json", R"({"objects": [{"name": "Music2", "components": [
      {"type": "AudioSource", "fields": {"volume": 1}},
      {"type": "Music", "fields": {"playTrack0OnStart": true, "tracklist": "config/other.json"}}]}]})");
  Start({"a", "b"});
  LoadScene("a");
  // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
  // plain pointer could dangle.
  Ref<Music> first = Music::instance;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->CurrentTrack(), MusicTrack::Home);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "home"), 1);

  LoadScene("b");
  EXPECT_TRUE(first) << "kept across the load";
  EXPECT_EQ(Music::instance.get(), first.get());
  EXPECT_EQ(Find("Music2"), nullptr) << "the copy is gone at the end of its first frame";
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "other"), 0) << "the copy never started";
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "home"), 1)
      << "the first player goes on undisturbed";
  // The second slot had not been played before, so this also finds out whether the copy put its
  // own list in place before it went.
  first->Play(MusicTrack::Game);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "game"), 1) << "the first track list stays in use";
}

TEST_F(MusicTest, PlayerBelowTheRootWarnsAndEndsWithItsScene) {
  content.Write("scenes/empty.json", R"({"objects": []})");
  Start({"empty"});
  LogCapture log;
  SceneObject* holder = world().CreateObject("Holder");
  MakePlayer(1, &holder->transform());
  // Only an object at the root can be kept across loads, so a player with a parent gives this
  // single warning and stays an ordinary part of its scene.
  EXPECT_EQ(log.CountContaining("Music: ", LogLevel::Warning), 1);
  EXPECT_FALSE(holder->keepAcrossLoads());
  ASSERT_TRUE(Music::instance);
  LoadScene("empty");
  EXPECT_FALSE(Music::instance) << "a destroyed player counts as none";
  // The next player then takes over.
  Music* next = MakePlayer();
  // The instance left by the destroyed player must not make this one take itself for a copy.
  EXPECT_EQ(Music::instance.get(), next);
}

TEST_F(MusicTest, TrackListIsResizedToOneSlotPerTrack) {
  auto a = toolkittest::MakeClip("a", 1), b = toolkittest::MakeClip("b", 1),
       c = toolkittest::MakeClip("c", 1);
  struct Case {
    std::vector<std::shared_ptr<AudioClip>> before, after;
  };
  // Too short a list is filled up with empty slots, one of the right length is left alone, and a
  // longer one loses its tail: {a, b, c} becomes {a, b}.
  for (const Case& k : {Case{{}, {nullptr, nullptr}}, Case{{a}, {a, nullptr}}, Case{{a, b}, {a, b}},
                        Case{{a, b, c}, {a, b}}}) {
    MusicTracklistSO list;
    list.tracks = k.before;
    list.ReinitializeTracksList();
    EXPECT_EQ(list.tracks, k.after);
    EXPECT_EQ(list.AudioClipsToDefine(), 2);
  }
}

}  // namespace
