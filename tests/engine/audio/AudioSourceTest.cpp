// Audio sources over their world's device: silence without one, fresh voices when the device is
// replaced, and a headless engine that plays loaded clips without decoding or recording them.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Assets.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/TempContent.h"

using namespace engine;
using Kind = AudioEventKind;

namespace {

// The first Play has no device to reach and must leave nothing pending: once a device is set, a
// second Play is needed, and the device records exactly one Play event, not two.
TEST(AudioSource, PlaysThroughItsWorldsDeviceAndIsSilentWithoutOne) {
  World world;
  AudioSource* source = world.CreateObject("speaker")->AddComponent<AudioSource>();
  // 4800 frames at the default 48000 Hz last 0.1 s; nothing here advances the device's time, so
  // the clip cannot run out before the checks.
  source->SetClip(audiotest::ToneClip("tone", 4800));
  source->Play();
  EXPECT_FALSE(source->isPlaying());

  RecordingAudioDevice device{RecordingAudioDevice::kStandardRecord};
  world.SetAudio(&device);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(device.Count(Kind::Play, "tone"), 1);
  // The device is declared after the world and so is destroyed first. Clearing here makes the
  // source give up its voice while the device still exists to record it.
  world.Clear();
  EXPECT_EQ(device.EventsOf(Kind::DestroyVoice).size(), 1u);
}

TEST(AudioSource, AReplacedDeviceGetsAFreshVoiceWithTheSourcesSettings) {
  World world;
  RecordingAudioDevice first{RecordingAudioDevice::kStandardRecord};
  RecordingAudioDevice second{RecordingAudioDevice::kStandardRecord};
  world.SetAudio(&first);
  AudioSource* source = world.CreateObject("speaker")->AddComponent<AudioSource>();
  auto clip = audiotest::ToneClip("tone", 4800);
  source->SetClip(clip);
  source->SetVolume(0.5f);
  source->SetLoop(true);
  source->Play();
  // Taken after Play and compared at the very end, so even a DestroyVoice sent to the old device
  // during the swap or the clear would fail the test.
  const std::uint64_t firstEvents = first.RecordedCount();

  world.SetAudio(&second);
  EXPECT_FALSE(source->isPlaying()) << "the new device plays nothing yet";
  // Clip, volume and loop are not set again, so the values found on the new voice can only come
  // from the source.
  source->Play();
  ASSERT_EQ(second.EventsOf(Kind::CreateVoice).size(), 1u);
  VoiceId voice = second.EventsOf(Kind::CreateVoice)[0].voice;
  EXPECT_EQ(second.Clip(voice), clip);
  EXPECT_FLOAT_EQ(second.Volume(voice), 0.5f);
  EXPECT_TRUE(second.Loop(voice));
  EXPECT_TRUE(source->isPlaying());
  world.Clear();
  EXPECT_EQ(second.EventsOf(Kind::DestroyVoice).size(), 1u);
  EXPECT_EQ(first.RecordedCount(), firstEvents) << "the old device is left alone";
}

TEST(AudioSource, AHeadlessEngineTimesLoadedClipsWithoutDecodingOrRecordingThem) {
  testsupport::TempContent content;
  audiotest::Bytes ogg = audiotest::ReadFile(audiotest::DataPath("tone440-mono-8k.ogg"));
  content.Write("tone.ogg", std::string(ogg.begin(), ogg.end()));
  Engine::Options options;
  options.contentDir = content.dir();
  Engine engine(options);
  HeadlessBackend backend(engine);

  auto* device = dynamic_cast<RecordingAudioDevice*>(&engine.audio());
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->recording()) << "a long run must not pile up a record";

  std::string error;
  auto clip = AssetStore::Load<AudioClip>("tone.ogg", &error);
  ASSERT_TRUE(clip) << error;
  AudioSource* source = engine.world().CreateObject("speaker")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->Play();
  // Shows that playback began; the wait below would also be satisfied by a source that never
  // started.
  backend.RunFrames(1);
  EXPECT_TRUE(source->isPlaying());
  // The clip lasts a quarter of a second: 15 frames at 60 Hz.
  EXPECT_TRUE(backend.RunUntil([&] { return !source->isPlaying(); }, 30));
  // The tolerance is two frames, about 0.033 s, so an end after 13 to 17 frames fits.
  EXPECT_NEAR(engine.audio().Now(), 0.25, 2.0 / 60);
  // Checked after playback has ended, so it covers the whole run.
  EXPECT_FALSE(clip->decoded());
  EXPECT_TRUE(device->Events().empty());
}

}  // namespace
