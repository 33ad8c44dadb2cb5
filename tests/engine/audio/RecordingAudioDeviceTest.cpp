// The recording device: playback timing from clip lengths, loops, one-shots apart from the
// current clip, volumes, and the record tests read.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace engine;
using audiotest::ToneClip;

namespace {

using Kind = AudioEventKind;

// Checks a device that keeps its own clock: Update moves the time on, and clip ends follow from
// start time plus clip length, so the tests need no real waiting. The fixture gives each test a
// recording device with one voice and two clips of known length. A test makes calls, moves the
// time and then compares both the live state and the events left in the record. The last tests
// build their own devices, to see what happens without a record and with a very small one.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  // Half a second and a fifth of a second, exactly.
  std::shared_ptr<AudioClip> half = ToneClip("half", 500, 1000);
  // 200 frames at 1000 frames a second last 0.2 s.
  std::shared_ptr<AudioClip> fifth = ToneClip("fifth", 200, 1000);
  RecordingAudioDevice device{RecordingAudioDevice::kStandardRecord};
  // Must stay declared after the device: members are initialised in order, and this one calls it.
  VoiceId voice = device.CreateVoice();

  // Leaves out CreateVoice, which the fixture causes before each test body, so the expected lists
  // hold just what the test itself did.
  std::vector<Kind> KindsOf(VoiceId v) const {
    std::vector<Kind> kinds;
    for (const AudioEvent& e : device.Events()) {
      if (e.voice == v && e.kind != Kind::CreateVoice) kinds.push_back(e.kind);
    }
    return kinds;
  }
};

TEST_F(RecordingDeviceTest, PlaysFromPlayUntilTheClipsEnd) {
  // Starting at 1.0 instead of 0 shows that event times are the device's time, not the time since
  // Play.
  device.Update(1.0);
  device.SetClip(voice, half);
  EXPECT_FALSE(device.IsPlaying(voice));
  device.Play(voice);
  EXPECT_TRUE(device.IsPlaying(voice));
  device.Update(1.25);
  EXPECT_TRUE(device.IsPlaying(voice));
  // Played from 1.0 and now at 1.25, so 0.25 s into the clip.
  EXPECT_DOUBLE_EQ(device.PlaybackPosition(voice), 0.25);
  device.Update(1.4999);
  EXPECT_TRUE(device.IsPlaying(voice));
  device.Update(1.7);  // a frame late: the end is still recorded when it happened
  EXPECT_FALSE(device.IsPlaying(voice));

  auto ended = device.EventsOf(Kind::Ended, voice);
  ASSERT_EQ(ended.size(), 1u) << device.Transcript();
  // 1.0 plus the clip's 0.5 s, although the update that noticed it came at 1.7.
  EXPECT_DOUBLE_EQ(ended[0].time, 1.5);
  EXPECT_EQ(ended[0].clip, "half");
  EXPECT_EQ(KindsOf(voice), (std::vector<Kind>{Kind::Clip, Kind::Play, Kind::Ended}));
  EXPECT_DOUBLE_EQ(device.EventsOf(Kind::Play)[0].time, 1.0);
}

TEST_F(RecordingDeviceTest, PlayAgainRestartsAndStopEndsAtOnce) {
  device.SetClip(voice, half);
  device.Play(voice);
  device.Update(0.3);
  device.Play(voice);  // restarts: now ends at 0.8
  // Past 0.5, where the first Play would have ended, so a restart that kept the old end would fail
  // here.
  device.Update(0.7);
  EXPECT_TRUE(device.IsPlaying(voice));
  device.Stop(voice);
  EXPECT_FALSE(device.IsPlaying(voice));
  device.Stop(voice);  // nothing sounds: nothing to record
  // Goes beyond 0.8, so an end still pending after Stop would show up as an Ended event in the
  // list below.
  device.Update(2);
  EXPECT_EQ(KindsOf(voice), (std::vector<Kind>{Kind::Clip, Kind::Play, Kind::Play, Kind::Stop}));
  EXPECT_DOUBLE_EQ(device.EventsOf(Kind::Stop)[0].time, 0.7);
}

TEST_F(RecordingDeviceTest, LoopsUntilStoppedAndFinishesThePassWhenLoopingIsTurnedOff) {
  device.SetClip(voice, half);
  device.SetLoop(voice, true);
  device.Play(voice);
  // A single update spans 200 whole passes of 0.5 s and lands 0.2 s into the next one.
  device.Update(100.2);
  EXPECT_TRUE(device.IsPlaying(voice));
  EXPECT_NEAR(device.PlaybackPosition(voice), 0.2, 1e-9);
  device.SetLoop(voice, false);  // the pass that began at 100.0 ends at 100.5
  device.Update(100.49);
  EXPECT_TRUE(device.IsPlaying(voice));
  device.Update(100.51);
  EXPECT_FALSE(device.IsPlaying(voice));
  auto ended = device.EventsOf(Kind::Ended);
  // The 200 wraps leave no Ended events; only the last pass, finished with looping off, does.
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_NEAR(ended[0].time, 100.5, 1e-9);
}

TEST_F(RecordingDeviceTest, OneShotsOverlapAndNeverCountAsPlaying) {
  device.SetClip(voice, half);
  device.SetVolume(voice, 0.5f);
  // This shot and the next start at 0 and last until 0.2.
  device.PlayOneShot(voice, fifth, 0.5f);
  device.PlayOneShot(voice, fifth);
  EXPECT_FALSE(device.IsPlaying(voice));
  EXPECT_EQ(device.ActiveOneShots(voice), 2);

  device.Play(voice);
  device.Update(0.1);
  // Starts at 0.1 and lasts 0.5 s, so it is over at 0.6.
  device.PlayOneShot(voice, half);
  // Neither Stop nor a new clip touches the one-shots, and they do not end the clip.
  device.Stop(voice);
  device.SetClip(voice, fifth);
  EXPECT_EQ(device.ActiveOneShots(voice), 3);
  // Exactly the end of the two short shots: a shot whose end equals the current time is already
  // over.
  device.Update(0.2);
  EXPECT_EQ(device.ActiveOneShots(voice), 1);  // the two fifths are over
  device.Update(0.6);
  EXPECT_EQ(device.ActiveOneShots(), 0);

  auto shots = device.EventsOf(Kind::OneShot);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_FLOAT_EQ(shots[0].volume, 0.25f);  // voice volume times the shot's scale
  EXPECT_FLOAT_EQ(shots[0].scale, 0.5f);
  // No scale was passed, so the shot counts at full scale and the voice's 0.5 remains.
  EXPECT_FLOAT_EQ(shots[1].volume, 0.5f);
  EXPECT_EQ(shots[2].clip, "half");
  // The clip was stopped before its end, and one-shots that run out record no Ended event.
  EXPECT_EQ(device.Count(Kind::Ended), 0);
}

TEST_F(RecordingDeviceTest, VolumesAreClampedAndOnlyChangesAreRecorded) {
  struct Case {
    float in, out;
  };
  // Each result differs from the one before it, so each of the five calls is a real change and
  // gets recorded. NaN must come out as 0, since it would pass through a clamp made of plain
  // comparisons.
  for (Case c :
       {Case{0.3f, 0.3f}, Case{-1, 0}, Case{2, 1}, Case{std::nanf(""), 0}, Case{INFINITY, 1}}) {
    device.SetVolume(voice, c.in);
    EXPECT_FLOAT_EQ(device.Volume(voice), c.out) << c.in;
    device.SetMasterVolume(c.in);
    EXPECT_FLOAT_EQ(device.MasterVolume(), c.out) << c.in;
  }
  // The infinite case already left the volume at 1, so neither of these two calls changes it.
  device.SetVolume(voice, 1);
  device.SetVolume(voice, 1);
  device.SetLoop(voice, true);
  device.SetLoop(voice, true);
  // 0.3, 0, 1, 0, 1 for both, then nothing for the repeated 1; one loop change.
  EXPECT_EQ(device.Count(Kind::Volume), 5);
  EXPECT_EQ(device.Count(Kind::Master), 5);
  EXPECT_EQ(device.Count(Kind::Loop), 1);
  // The event holds the new master volume in the same field that voice events use.
  EXPECT_FLOAT_EQ(device.EventsOf(Kind::Master)[0].volume, 0.3f);
}

TEST_F(RecordingDeviceTest, CallsWithoutAClipOrAVoiceDoNothing) {
  device.Play(voice);  // no clip yet
  EXPECT_FALSE(device.IsPlaying(voice));
  device.SetClip(voice, half);
  device.Play(voice);
  device.PlayOneShot(voice, nullptr);
  device.SetClip(voice, half);  // the same clip: keeps playing
  EXPECT_TRUE(device.IsPlaying(voice));

  // The reserved "no voice" id and an id this device has not handed out must behave alike.
  for (VoiceId none : {kNoVoice, VoiceId{999}}) {
    device.Play(none);
    device.PlayOneShot(none, half);
    device.SetVolume(none, 0.1f);
    EXPECT_FALSE(device.IsPlaying(none));
    EXPECT_FALSE(device.Clip(none));
  }
  // The early Play, the null one-shot and the repeated clip left no trace; a second Clip event
  // would mean that the clip was set anew.
  EXPECT_EQ(KindsOf(voice), (std::vector<Kind>{Kind::Clip, Kind::Play}));
  EXPECT_EQ(device.ActiveOneShots(), 0);
}

TEST_F(RecordingDeviceTest, DestroyingAVoiceSilencesItsOneShotsButNotOthers) {
  VoiceId other = device.CreateVoice();
  EXPECT_NE(other, voice);
  device.SetClip(voice, half);
  device.Play(voice);
  device.PlayOneShot(voice, half);
  device.PlayOneShot(other, half);
  device.DestroyVoice(voice);
  EXPECT_FALSE(device.HasVoice(voice));
  EXPECT_FALSE(device.IsPlaying(voice));
  // The shot left is the one on the other voice.
  EXPECT_EQ(device.ActiveOneShots(), 1);
  // Passes 0.5, where the destroyed voice's clip would have ended; no Ended event may follow for a
  // voice that is gone.
  device.Update(1);
  EXPECT_EQ(device.Count(Kind::Ended), 0);
  EXPECT_EQ(device.Count(Kind::DestroyVoice), 1);
  EXPECT_NE(device.CreateVoice(), voice);  // ids are never handed out twice
}

TEST_F(RecordingDeviceTest, AnEmptyClipPlaysNothingAndTimeNeverRunsBack) {
  // Looping is turned on as well because a clip of length zero has no pass to wrap around.
  device.SetClip(voice, std::make_shared<AudioClip>("empty", 8000, 1, std::vector<std::int16_t>{}));
  device.SetLoop(voice, true);
  device.Play(voice);
  EXPECT_FALSE(device.IsPlaying(voice));

  device.SetClip(voice, half);
  device.SetLoop(voice, false);
  device.Update(5);
  device.Play(voice);
  device.Update(1);  // earlier than the last time: counts as 5
  EXPECT_DOUBLE_EQ(device.Now(), 5);
  // The clip began at 5 and the time stayed there, so all of its half second is still to come.
  EXPECT_TRUE(device.IsPlaying(voice));
}

// A device made without a record size still has to time clips: 1000 frames at 1000 a second end at
// exactly 1 s, while the record and its count stay empty.
TEST(RecordingDeviceSilent, KeepsTimingWithoutRecording) {
  RecordingAudioDevice device;
  VoiceId voice = device.CreateVoice();
  device.SetClip(voice, ToneClip("tone", 1000, 1000));
  device.Play(voice);
  device.Update(0.5);
  EXPECT_TRUE(device.IsPlaying(voice));
  device.Update(1);
  EXPECT_FALSE(device.IsPlaying(voice));
  EXPECT_FALSE(device.recording());
  EXPECT_TRUE(device.Events().empty());
  EXPECT_EQ(device.RecordedCount(), 0u);
}

TEST(RecordingDeviceRecord, KeepsTheNewestEventsWithinItsSize) {
  LogCapture log;
  RecordingAudioDevice device(4);
  VoiceId voice = device.CreateVoice();
  for (int i = 1; i <= 10; ++i) device.SetVolume(voice, 0.05f * static_cast<float>(i));
  ASSERT_EQ(device.Events().size(), 4u);
  // One CreateVoice and ten volume changes; the count includes events that have already given way.
  EXPECT_EQ(device.RecordedCount(), 11u);
  // The last four changes are steps 7 to 10, and 7 times 0.05 is 0.35.
  EXPECT_FLOAT_EQ(device.Events().front().volume, 0.35f);
  EXPECT_FLOAT_EQ(device.Events().back().volume, 0.5f);
  // Seven events were dropped, but the warning comes once, not for each of them.
  EXPECT_EQ(log.CountContaining("last 4 events", LogLevel::Warning), 1);

  // A mark still finds what came after it once older events gave way or were cleared.
  std::uint64_t mark = device.RecordedCount() - 2;
  // The mark is 9, the place of the 0.45 change when CreateVoice is 0. With this event the record
  // holds places 8 to 11, so three of them are at or after the mark.
  device.SetVolume(voice, 1);
  std::vector<AudioEvent> since = device.EventsSince(mark);
  ASSERT_EQ(since.size(), 3u);
  EXPECT_FLOAT_EQ(since[0].volume, 0.45f);
  EXPECT_FLOAT_EQ(since[2].volume, 1.0f);
  // A mark older than the record gives what is left, not an error.
  EXPECT_EQ(device.EventsSince(0).size(), 4u);
  mark = device.RecordedCount();
  // Clearing must not set the count back, or the mark of 12 taken just before would no longer find
  // the next event.
  device.ClearEvents();
  device.SetVolume(voice, 0.25f);
  ASSERT_EQ(device.EventsSince(mark).size(), 1u);
  EXPECT_TRUE(device.EventsSince(mark + 1).empty());
}

// The numbers chosen are exact in binary, so the expected text has no rounding digits.
TEST(RecordingDeviceEvents, DescribeNamesEveryField) {
  AudioEvent e;
  e.time = 1.5;
  e.kind = AudioEventKind::OneShot;
  e.voice = 2;
  e.clip = "click";
  e.volume = 0.25f;
  e.scale = 0.5f;
  EXPECT_EQ(Describe(e), "1.5 OneShot voice=2 clip=click volume=0.25 scale=0.5");
}

}  // namespace
