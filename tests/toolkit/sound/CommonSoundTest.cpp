// The effects and voice channels, checked through the recording audio device.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/sound/CommonSound.h"

using namespace engine;
using KopLib::CommonSound::CommonSound;

namespace {

// A channel object with its two sources on children, as the scenes configure it.
std::string ChannelScene(const std::string& name, bool keep, float fxVolume = 0.7f) {
  // The object's own keepAcrossLoads is false in both variants, so whether it outlives a load is
  // decided by the component's keepAcrossSceneLoads field. The "#fx" and "#vo" references point at
  // the child objects with those ids.
  return R"({"objects": [{"name": ")" + name + R"(", "keepAcrossLoads": false, "components": [
      {"type": "CommonSound", "fields": {"keepAcrossSceneLoads": )" +
         (keep ? "true" : "false") + R"(, "audioSourceFX": "#fx", "audioSourceVO": "#vo"}}],
    "children": [
      {"id": "fx", "name": "FX", "components": [{"type": "AudioSource", "fields": {"volume": )" +
         std::to_string(fxVolume) + R"(}}]},
      {"id": "vo", "name": "VO", "components": [{"type": "AudioSource"}]}]}]})";
}

// Starts every test with the "sound" scene loaded, whose channel object is kept across loads. The
// "copy" scene holds a second channel object that is not kept and has another name and effects
// volume, and "empty" holds none, so tests can change scenes to see which instance is in charge.
// The tests then play clips through the static calls and read what the recording device noted.
class CommonSoundTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    KopLib::CommonSound::RegisterCommonSoundTypes();
    content.Write("scenes/sound.json", ChannelScene("Sound", true));
    content.Write("scenes/copy.json", ChannelScene("SoundCopy", false, 1));
    content.Write("scenes/empty.json", R"({"objects": []})");
    Start({"sound", "copy", "empty"});
    LoadScene("sound");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // channel instance.
    ASSERT_NE(CommonSound::Instance(), nullptr);
    fx = Find("FX")->GetComponent<AudioSource>();
    vo = Find("VO")->GetComponent<AudioSource>();
  }

  // At 60 frames a second the clips last 6, 12, 60 and 60 frames. The frame counts in the tests
  // depend on these lengths.
  std::shared_ptr<AudioClip> click = toolkittest::MakeClip("click", 0.1);
  std::shared_ptr<AudioClip> flip = toolkittest::MakeClip("flip", 0.2);
  std::shared_ptr<AudioClip> voiceA = toolkittest::MakeClip("voiceA", 1.0);
  std::shared_ptr<AudioClip> voiceB = toolkittest::MakeClip("voiceB", 1.0);
  // These point at the sources of the kept "Sound" object and are valid only while it lives. A
  // test that clears the world must not use them afterwards.
  AudioSource* fx = nullptr;
  AudioSource* vo = nullptr;
};

TEST_F(CommonSoundTest, EffectsOverlapAsOneShots) {
  CommonSound::PlayFX(click);
  // One frame is well within the 6 frames of the first clip, so both effects are still sounding
  // when they are counted.
  Frame();
  CommonSound::PlayFX(flip, 0.5f);
  EXPECT_EQ(audio().ActiveOneShots(), 2) << "the second effect does not cut the first";
  auto shots = audio().EventsOf(AudioEventKind::OneShot);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[1].clip, "flip");
  EXPECT_FLOAT_EQ(shots[1].scale, 0.5f);
  EXPECT_FALSE(CommonSound::FXChannelIsPlaying()) << "one-shots are not the channel's clip";
}

TEST_F(CommonSoundTest, ExclusiveVoiceReplacesThePreviousVoice) {
  CommonSound::PlayVO(voiceA);
  // The first voice is stopped 20 frames into its 60, so the Stop recorded for it comes from the
  // replacement and not from its natural end.
  Frames(20);
  EXPECT_TRUE(CommonSound::VOChannelIsPlaying());
  CommonSound::PlayVO(voiceB);
  EXPECT_TRUE(CommonSound::VOChannelIsPlaying());
  EXPECT_EQ(vo->clip()->Name(), "voiceB");
  EXPECT_EQ(audio().Count(AudioEventKind::Stop, "voiceA"), 1);
  EXPECT_EQ(audio().Count(AudioEventKind::Play, "voiceB"), 1);
  // These 30 frames are 0.5 s. A voice that had carried on from the first one's position would be
  // near 0.83 s instead.
  Frames(30);
  EXPECT_NEAR(audio().PlaybackPosition(audio().EventsOf(AudioEventKind::Play).back().voice), 0.5,
              0.02)
      << "the new voice started from its beginning";
  // This makes 70 frames since the second voice began, past its length of 60, so the channel has
  // fallen silent on its own.
  Frames(40);
  EXPECT_FALSE(CommonSound::VOChannelIsPlaying());

  // A voice asked for as not exclusive overlaps instead.
  CommonSound::PlayVO(voiceA, false);
  EXPECT_EQ(audio().Count(AudioEventKind::OneShot, "voiceA"), 1);
  EXPECT_FALSE(CommonSound::VOChannelIsPlaying());
}

TEST_F(CommonSoundTest, ExclusiveEffectWarnsOnceForAVolumeOtherThanOne) {
  struct Case {
    float volume;
    bool exclusive;
    int warnings;
  };
  // A warning needs both an exclusive play and a volume other than 1. Volume 0 is included because
  // it still counts as such a volume and still starts the clip.
  for (Case c : {Case{0.5f, true, 1}, Case{1, true, 0}, Case{0.5f, false, 0}, Case{0, true, 1}}) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " exclusive " << c.exclusive);
    audio().ClearEvents();
    LogCapture log;
    CommonSound::PlayFX(click, c.volume, c.exclusive);
    EXPECT_EQ(log.Count("Playing exclusive clip click with non-1 volume not supported.",
                        LogLevel::Warning),
              c.warnings);
    // The total is compared too, so that a message with any other text would also fail the case.
    EXPECT_EQ(static_cast<int>(log.Entries().size()), c.warnings);
    if (c.exclusive) {
      ASSERT_EQ(audio().Count(AudioEventKind::Play, "click"), 1) << "the clip still plays";
      // The 0.7 comes from the scene's source. The requested 0.5 or 0 is not applied to an
      // exclusive play.
      EXPECT_FLOAT_EQ(audio().EventsOf(AudioEventKind::Play)[0].volume, 0.7f)
          << "at the channel's own volume";
      EXPECT_TRUE(CommonSound::FXChannelIsPlaying());
    } else {
      EXPECT_EQ(audio().Count(AudioEventKind::OneShot, "click"), 1);
    }
  }
  // The bool form is exclusive at volume 1: no warning.
  LogCapture log;
  CommonSound::PlayFX(flip, true);
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(fx->clip()->Name(), "flip");
}

// The short forms written with plain literals: a number of any kind is a volume (an overlapping
// one-shot at that scale), true and false say whether the effect is exclusive.
TEST_F(CommonSoundTest, ShortFormsTakeLiteralsOfEveryKind) {
  // With only float and bool overloads, 0.5, 1 and 0 would be ambiguous, as double and int convert
  // to either equally well. Read as a bool, 0.5 or 1 would turn into an exclusive play and 0 into
  // a one-shot at full scale, so each case checks both the kind of play and its scale.
  const struct {
    const char* call;
    std::function<void()> play;
    bool exclusive;
    float scale;
  } cases[] = {
      {"PlayFX(clip, 0.5)", [&] { CommonSound::PlayFX(click, 0.5); }, false, 0.5f},
      {"PlayFX(clip, 1)", [&] { CommonSound::PlayFX(click, 1); }, false, 1},
      {"PlayFX(clip, 0)", [&] { CommonSound::PlayFX(click, 0); }, false, 0},
      {"PlayFX(clip, 0.25f)", [&] { CommonSound::PlayFX(click, 0.25f); }, false, 0.25f},
      {"PlayFX(clip, true)", [&] { CommonSound::PlayFX(click, true); }, true, 1},
      {"PlayFX(clip, false)", [&] { CommonSound::PlayFX(click, false); }, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    audio().ClearEvents();
    LogCapture log;
    c.play();
    EXPECT_EQ(audio().Count(AudioEventKind::Play, "click"), c.exclusive ? 1 : 0);
    const auto shots = audio().EventsOf(AudioEventKind::OneShot);
    // This has to be an ASSERT, because the scale check below reads the first element.
    ASSERT_EQ(shots.size(), c.exclusive ? 0u : 1u);
    if (!c.exclusive) {
      EXPECT_FLOAT_EQ(shots[0].scale, c.scale);
    }
    EXPECT_TRUE(log.Entries().empty()) << "no exclusive play with another volume";
  }
}

TEST_F(CommonSoundTest, AbsentClipChangesNothingEvenWhileAChannelPlays) {
  // Both channels are busy before the absent clip is passed in, so a call that stopped or replaced
  // something would leave an event. No frame runs in this test, so neither clip can end by itself.
  CommonSound::PlayVO(voiceA);
  CommonSound::PlayFX(flip, true);
  audio().ClearEvents();
  std::shared_ptr<AudioClip> none;
  LogCapture log;
  CommonSound::PlayFX(none);
  CommonSound::PlayFX(none, 0.5f);
  CommonSound::PlayFX(none, true);
  CommonSound::PlayFX(none, 0.5f, true);
  CommonSound::PlayVO(none);
  CommonSound::PlayVO(none, false);
  EXPECT_TRUE(audio().Events().empty()) << audio().Transcript();
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_TRUE(CommonSound::VOChannelIsPlaying());
  EXPECT_TRUE(CommonSound::FXChannelIsPlaying());
}

TEST_F(CommonSoundTest, FirstInstanceWinsAndALaterCopyRemovesItself) {
  CommonSound* first = CommonSound::Instance();
  CommonSound::PlayVO(voiceA);
  // The load runs a single frame, in which the copy appears, finds an instance already in place
  // and goes. The 60-frame voice is still far from its end.
  LoadScene("copy");
  EXPECT_EQ(CommonSound::Instance(), first) << "kept across the load";
  EXPECT_EQ(Find("SoundCopy"), nullptr)
      << "the copy is gone at the end of the frame it was created in";
  EXPECT_TRUE(CommonSound::VOChannelIsPlaying()) << "the first instance keeps playing";
  CommonSound::PlayFX(click, true);
  EXPECT_EQ(fx->clip()->Name(), "click") << "the first instance's sources are in use";
}

TEST_F(CommonSoundTest, InstanceNotKeptDiesWithItsSceneAndTheNextTakesOver) {
  // Replace the kept instance by one that does not survive loads.
  world().Clear();
  // The frame lets the cleared objects go before the instance is checked. From here on the
  // fixture's fx and vo point at nothing usable.
  Frame();
  ASSERT_EQ(CommonSound::Instance(), nullptr);
  LoadScene("copy");
  CommonSound* second = CommonSound::Instance();
  ASSERT_NE(second, nullptr);
  // The copy was written with keepAcrossSceneLoads false, so replacing its scene destroys it,
  // unlike the instance in the test above.
  LoadScene("empty");
  EXPECT_EQ(CommonSound::Instance(), nullptr) << "a destroyed instance counts as none";
  // With no instance, requests are ignored and the channels read as silent.
  CommonSound::PlayVO(voiceA);
  CommonSound::PlayFX(click);
  EXPECT_FALSE(CommonSound::VOChannelIsPlaying());
  EXPECT_FALSE(CommonSound::FXChannelIsPlaying());
}

}  // namespace
