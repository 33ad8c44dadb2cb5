// The OpenAL output, heard through its loopback form: one-shots add up, volumes scale the mix
// linearly, loops repeat, long clips stream as they would sound whole, the mix made for a
// platform's stream is limited to full scale, and a machine without a sound card gets a silent
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/audio/detail/OpenALAudioDevice.h"
#include "engine/audio/detail/OutputLimiter.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace engine;
using audiotest::ToneClip;

namespace {

// Before OpenAL first starts: no output drivers at all, so these tests never make a sound and
// behave the same on a machine with a sound card.
const bool kNoOutputDrivers = setenv("ALSOFT_DRIVERS", "none", 1) == 0;

constexpr int kRate = 48000;

using Mix = std::vector<float>;

float Peak(const Mix& mix, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  float peak = 0;
  for (std::size_t i = from; i < std::min(to, mix.size()); ++i)
    peak = std::max(peak, std::abs(mix[i]));
  return peak;
}

float MaxDifference(const Mix& a, const Mix& b, float scaleB = 1) {
  EXPECT_EQ(a.size(), b.size());
  float worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    worst = std::max(worst, std::abs(a[i] - scaleB * b[i]));
  }
  return worst;
}

class LoopbackTest : public ::testing::Test {
 protected:
  std::shared_ptr<AudioClip> a = ToneClip("a", 4800, kRate, 440, 0.2);
  std::shared_ptr<AudioClip> b = ToneClip("b", 2400, kRate, 660, 0.15);
  std::shared_ptr<AudioClip> c = ToneClip("c", 4800, kRate, 550, 0.1);

  std::unique_ptr<OpenALAudioDevice> OpenDevice() {
    std::string error;
    auto device = OpenALAudioDevice::OpenLoopback(kRate, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  // What a fresh device mixes in `frames` frames after `setup` has been run on it.
  Mix Hear(const std::function<void(OpenALAudioDevice&, VoiceId)>& setup, int frames = 4800) {
    auto device = OpenDevice();
    if (!device) return {};
    VoiceId voice = device->CreateVoice();
    setup(*device, voice);
    return device->Render(frames);
  }
};

TEST(OpenALOutput, WithoutASoundCardTheProgramGetsASilentDeviceAndOneWarning) {
  ASSERT_TRUE(kNoOutputDrivers);
  std::string error;
  EXPECT_FALSE(OpenALAudioDevice::Open(&error));
  EXPECT_FALSE(error.empty());

  LogCapture log;
  std::unique_ptr<AudioDevice> device = OpenAudioOutput();
  ASSERT_TRUE(device);
  EXPECT_EQ(log.CountContaining("no sound output", LogLevel::Warning), 1);
  EXPECT_EQ(log.Entries().size(), 1u);
  // It still reports playback from clip lengths, so the game behaves as it would with sound.
  VoiceId voice = device->CreateVoice();
  device->SetClip(voice, ToneClip("tone", 4800));
  device->Play(voice);
  device->Update(0.05);
  EXPECT_TRUE(device->IsPlaying(voice));
  device->Update(0.2);
  EXPECT_FALSE(device->IsPlaying(voice));
  auto* silent = dynamic_cast<RecordingAudioDevice*>(device.get());
  ASSERT_TRUE(silent);
  EXPECT_TRUE(silent->Events().empty());  // a long silent run does not pile up a record
}

TEST_F(LoopbackTest, TwoOverlappingOneShotsAddUpOverTheCurrentClip) {
  Mix onlyA = Hear([&](OpenALAudioDevice& d, VoiceId v) { d.PlayOneShot(v, a); });
  Mix onlyB = Hear([&](OpenALAudioDevice& d, VoiceId v) { d.PlayOneShot(v, b); });
  Mix onlyC = Hear([&](OpenALAudioDevice& d, VoiceId v) {
    d.SetClip(v, c);
    d.Play(v);
  });
  ASSERT_GT(Peak(onlyA), 0.05f);
  ASSERT_GT(Peak(onlyB), 0.05f);
  Mix all = Hear([&](OpenALAudioDevice& d, VoiceId v) {
    d.SetClip(v, c);
    d.Play(v);
    d.PlayOneShot(v, a);
    d.PlayOneShot(v, b);
  });
  Mix sum(onlyA.size());
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = onlyA[i] + onlyB[i] + onlyC[i];
  EXPECT_LT(MaxDifference(all, sum), 1e-5f);
}

TEST_F(LoopbackTest, VoiceVolumeOneShotScaleAndMasterVolumeScaleTheMixLinearly) {
  struct Case {
    float voice, scale, master, expected;
  };
  const Case cases[] = {{0.5f, 1, 1, 0.5f},         {1, 1, 0.25f, 0.25f}, {1, 0.5f, 1, 0.5f},
                        {0.5f, 0.5f, 0.5f, 0.125f}, {0, 1, 1, 0},         {1, 1, 0, 0}};
  Mix fullClip = Hear([&](OpenALAudioDevice& d, VoiceId v) {
    d.SetClip(v, a);
    d.Play(v);
  });
  Mix fullShot = Hear([&](OpenALAudioDevice& d, VoiceId v) { d.PlayOneShot(v, a); });
  ASSERT_GT(Peak(fullClip), 0.05f);
  for (const Case& k : cases) {
    Mix clip = Hear([&](OpenALAudioDevice& d, VoiceId v) {
      d.SetVolume(v, k.voice);
      d.SetMasterVolume(k.master);
      d.SetClip(v, a);
      d.Play(v);
    });
    Mix shot = Hear([&](OpenALAudioDevice& d, VoiceId v) {
      d.SetVolume(v, k.voice);
      d.SetMasterVolume(k.master);
      d.PlayOneShot(v, a, k.scale);
    });
    float clipScale = k.voice * k.master;  // the scale of one-shots does not apply to the clip
    EXPECT_LT(MaxDifference(clip, fullClip, clipScale), 1e-5f) << k.voice << " " << k.master;
    EXPECT_LT(MaxDifference(shot, fullShot, k.expected), 1e-5f)
        << k.voice << " " << k.scale << " " << k.master;
  }
}

TEST_F(LoopbackTest, ALoopRepeatsUntilStoppedAndAPlainClipEndsInSilence) {
  auto shortClip = ToneClip("short", 480, kRate, 300, 0.3);
  for (bool loop : {true, false}) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    VoiceId voice = device->CreateVoice();
    device->SetClip(voice, shortClip);
    device->SetLoop(voice, loop);
    device->Play(voice);
    Mix mix = device->Render(2400);
    if (loop) {
      for (std::size_t i = 2 * 480; i + 2 * 480 < mix.size(); ++i) {
        ASSERT_NEAR(mix[i], mix[i + 2 * 480], 1e-5f) << i;  // a period of 480 stereo frames
      }
      EXPECT_GT(Peak(mix, 2 * 1900), 0.1f);
      EXPECT_TRUE(device->IsPlaying(voice));
      device->Stop(voice);
      EXPECT_FALSE(device->IsPlaying(voice));
      EXPECT_EQ(Peak(device->Render(1024), 2 * 256), 0.0f);
    } else {
      EXPECT_GT(Peak(mix, 0, 2 * 480), 0.1f);
      EXPECT_EQ(Peak(mix, 2 * 512), 0.0f);
      EXPECT_FALSE(device->IsPlaying(voice));
    }
  }
}

TEST_F(LoopbackTest, IsPlayingFollowsTheCurrentClipOnlyAndStopLeavesOneShotsSounding) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  VoiceId voice = device->CreateVoice();
  auto shortClip = ToneClip("short", 480, kRate, 300, 0.3);
  device->SetClip(voice, shortClip);
  device->Play(voice);
  device->PlayOneShot(voice, a);
  device->Render(1000);
  EXPECT_FALSE(device->IsPlaying(voice));  // the clip is over; the one-shot is not
  EXPECT_EQ(device->OneShotsPlaying(), 1);

  device->Play(voice);
  EXPECT_TRUE(device->IsPlaying(voice));
  device->Stop(voice);
  device->SetClip(voice, c);
  Mix rest = device->Render(1000);
  EXPECT_GT(Peak(rest, 2 * 500), 0.05f);  // the one-shot of `a` goes on
  EXPECT_EQ(device->OneShotsPlaying(), 1);
  device->DestroyVoice(voice);
  EXPECT_EQ(device->OneShotsPlaying(), 0);
}

TEST_F(LoopbackTest, StereoClipsKeepTheirChannelsAndMonoClipsSoundInBoth) {
  std::vector<std::int16_t> leftOnly;
  for (int i = 0; i < 2400; ++i) {
    leftOnly.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
    leftOnly.push_back(0);
  }
  auto stereo = std::make_shared<AudioClip>("left", kRate, 2, leftOnly);
  Mix mix = Hear([&](OpenALAudioDevice& d, VoiceId v) { d.PlayOneShot(v, stereo); }, 2400);
  float left = 0, right = 0;
  for (std::size_t i = 0; i < mix.size(); i += 2) {
    left = std::max(left, std::abs(mix[i]));
    right = std::max(right, std::abs(mix[i + 1]));
  }
  EXPECT_NEAR(left, 8000.0f / 32768, 0.01f);
  EXPECT_LT(right, 1e-4f);

  Mix mono = Hear([&](OpenALAudioDevice& d, VoiceId v) { d.PlayOneShot(v, a); }, 2400);
  for (std::size_t i = 0; i < mono.size(); i += 2) ASSERT_FLOAT_EQ(mono[i], mono[i + 1]) << i;
}

TEST_F(LoopbackTest, OneShotsShareABoundedPoolAndBuffersLiveAsLongAsTheirClips) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  VoiceId voice = device->CreateVoice();
  auto second = ToneClip("second", kRate);
  for (int i = 0; i < OpenALAudioDevice::kMaxOneShotSources + 8; ++i) {
    device->PlayOneShot(voice, second);
  }
  device->Render(256);
  EXPECT_EQ(device->OneShotsPlaying(), OpenALAudioDevice::kMaxOneShotSources);
  EXPECT_EQ(device->CachedBuffers(), 1u);

  device->Render(kRate);
  device->Update(1);
  EXPECT_EQ(device->OneShotsPlaying(), 0);
  second.reset();
  device->Update(2);
  EXPECT_EQ(device->CachedBuffers(), 0u);
}

TEST_F(LoopbackTest, TwoDevicesMixIndependently) {
  auto first = OpenDevice();
  auto second = OpenDevice();
  ASSERT_TRUE(first && second);
  VoiceId v1 = first->CreateVoice();
  VoiceId v2 = second->CreateVoice();
  first->PlayOneShot(v1, a);
  second->SetMasterVolume(0.5f);
  second->PlayOneShot(v2, a);
  Mix one = first->Render(1000);
  Mix two = second->Render(1000);
  EXPECT_LT(MaxDifference(two, one, 0.5f), 1e-5f);
  EXPECT_TRUE(first->IsLoopback());
  EXPECT_EQ(first->SampleRate(), kRate);
  EXPECT_TRUE(first->Render(0).empty());
}

// ---- Streaming ----

constexpr int kSlice = kRate / 10;  // frames mixed between two updates

// A clip kept as its WAV file: a tone rising in pitch, so that no two places of it are alike.
std::shared_ptr<AudioClip> EncodedSweep(const std::string& name, int frames) {
  std::vector<double> samples;
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kRate;
    samples.push_back(0.3 * std::sin(2 * M_PI * (300 + 100 * t) * t));
  }
  std::string error;
  auto clip = ReadAudioClip(name, audiotest::MakeWav({1, 16, 1, kRate}, samples), &error);
  EXPECT_TRUE(clip) << error;
  return clip;
}

// Mixes `seconds` in slices with an update after each, running `at(frame)` before the slice
// that starts there.
Mix Play(OpenALAudioDevice& d, double seconds, const std::function<void(int)>& at = {}) {
  Mix out;
  for (int frame = 0; frame < seconds * kRate; frame += kSlice) {
    if (at) at(frame);
    Mix slice = d.Render(kSlice);
    out.insert(out.end(), slice.begin(), slice.end());
    d.Update(static_cast<double>(frame + kSlice) / kRate);
  }
  return out;
}

Mix Part(const Mix& mix, double from, double to) {
  auto at = [&](double s) {
    return mix.begin() + static_cast<std::ptrdiff_t>(2 * std::lround(s * kRate));
  };
  return Mix(at(from), at(to));
}

TEST_F(LoopbackTest, AStreamedClipSoundsAsTheWholeClipAndLeavesItEncoded) {
  auto clip = EncodedSweep("long", 3 * kRate);  // longer than the stream's queue
  auto whole = OpenDevice();
  ASSERT_TRUE(whole);
  whole->PlayOneShot(whole->CreateVoice(), clip);  // one-shots play from a buffer of the whole
  Mix reference = Play(*whole, 3.5);
  ASSERT_GT(Peak(reference), 0.1f);

  auto device = OpenDevice();
  ASSERT_TRUE(device);
  VoiceId voice = device->CreateVoice();
  device->SetClip(voice, clip);
  device->Play(voice);
  Mix streamed = Play(*device, 3.5);
  EXPECT_LT(MaxDifference(streamed, reference), 1e-5f);
  EXPECT_FALSE(device->IsPlaying(voice));
  EXPECT_EQ(device->CachedBuffers(), 0u) << "a stream keeps no buffer of the whole clip";
  EXPECT_FALSE(clip->decoded());
}

TEST_F(LoopbackTest, AStreamThatRanDryBetweenUpdatesGoesOnWhereItStopped) {
  auto clip = EncodedSweep("long", 3 * kRate);
  auto whole = OpenDevice();
  ASSERT_TRUE(whole);
  whole->PlayOneShot(whole->CreateVoice(), clip);
  Mix reference = Play(*whole, 3);

  auto device = OpenDevice();
  ASSERT_TRUE(device);
  VoiceId voice = device->CreateVoice();
  device->SetClip(voice, clip);
  device->Play(voice);
  // One long frame: past what the start of the stream queued (one second).
  Mix stalled = device->Render(3 * kRate / 2);
  EXPECT_TRUE(device->IsPlaying(voice)) << "the stream is not over, only waiting";
  EXPECT_EQ(device->SecondsUntilUpdateNeeded(), 0);
  device->Update(1.5);
  Mix rest = Play(*device, 2.5);
  EXPECT_LT(MaxDifference(Part(stalled, 0, 1), Part(reference, 0, 1)), 1e-5f);
  EXPECT_EQ(Peak(Part(stalled, 1.01, 1.5)), 0.0f);
  EXPECT_LT(MaxDifference(Part(rest, 0, 2), Part(reference, 1, 3)), 1e-5f);
}

TEST_F(LoopbackTest, AStreamedLoopIsSeamlessAndEndsWithThePassUnderWayWhenTurnedOff) {
  auto clip = EncodedSweep("loop", 5 * kRate / 2);  // 2.5 s
  struct Case {
    double loopOffAt;  // seconds; the second pass ends at 5
    double silentFrom;
  };
  // Early in the pass only that pass is queued: it ends exactly. Late in it the queue already
  // holds the start of the next, which sounds until the next update.
  for (const Case& c : {Case{3.0, 5.01}, Case{4.4, 5.11}}) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    VoiceId voice = device->CreateVoice();
    device->SetClip(voice, clip);
    device->SetLoop(voice, true);
    device->Play(voice);
    Mix mix = Play(*device, 6, [&](int frame) {
      if (frame == std::lround(c.loopOffAt * kRate)) device->SetLoop(voice, false);
    });
    EXPECT_LT(MaxDifference(Part(mix, 0, 2.5), Part(mix, 2.5, 5)), 1e-5f) << c.loopOffAt;
    EXPECT_GT(Peak(Part(mix, 4.9, 5)), 0.1f) << c.loopOffAt;
    EXPECT_EQ(Peak(Part(mix, c.silentFrom, 6)), 0.0f) << c.loopOffAt;
    EXPECT_FALSE(device->IsPlaying(voice)) << c.loopOffAt;
  }
}

TEST_F(LoopbackTest, OnlyAStreamAsksForUpdatesAndThenBeforeItsQueueRunsLow) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  VoiceId voice = device->CreateVoice();
  constexpr double kNever = std::numeric_limits<double>::infinity();
  EXPECT_EQ(device->SecondsUntilUpdateNeeded(), kNever);
  device->SetClip(voice, a);  // short: one buffer, nothing to top up
  device->Play(voice);
  EXPECT_EQ(device->SecondsUntilUpdateNeeded(), kNever);

  device->SetClip(voice, EncodedSweep("long", 5 * kRate));
  device->Play(voice);
  EXPECT_EQ(device->SecondsUntilUpdateNeeded(), 0) << "the start queues half the stream";
  device->Update(0);
  EXPECT_NEAR(device->SecondsUntilUpdateNeeded(), 1.0, 0.01);  // two seconds queued
  device->Render(kRate / 2);
  EXPECT_NEAR(device->SecondsUntilUpdateNeeded(), 0.5, 0.01);
  device->Stop(voice);
  EXPECT_EQ(device->SecondsUntilUpdateNeeded(), kNever);
  EXPECT_FALSE(device->IsPlaying(voice));
}

TEST(OpenALLoopback, RefusesUnusableRates) {
  std::string error;
  EXPECT_FALSE(OpenALAudioDevice::OpenLoopback(10, &error));
  EXPECT_NE(error.find("10 Hz"), std::string::npos) << error;
}

// A platform stream that the test asks for blocks, as the platform's audio thread would.
class AskedStream final : public AudioStream {
 public:
  AskedStream(int rate, bool* gone) : rate_(rate), gone_(gone) {}
  ~AskedStream() override { *gone_ = true; }
  int SampleRate() const override { return rate_; }
  void Start(Pull pull, void* user) override {
    pull_ = pull;
    user_ = user;
  }
  bool started() const { return pull_ != nullptr; }
  Mix Ask(int frames) {
    Mix out(static_cast<std::size_t>(frames) * 2, -7.0f);
    pull_(user_, out.data(), frames);
    return out;
  }

 private:
  int rate_;
  bool* gone_;
  Pull pull_ = nullptr;
  void* user_ = nullptr;
};

TEST_F(LoopbackTest, MixingForAStreamSoundsAsTheLoopbackButNeverPastFullScale) {
  // Two stereo one-shots at three quarters of full scale each, starting together: their sum
  // passes it.
  auto loud = ToneClip("loud", 9600, kRate, 440, 0.75, 2);
  auto play = [&](AudioDevice& d) {
    VoiceId v = d.CreateVoice();
    d.PlayOneShot(v, loud);
    d.PlayOneShot(v, loud);
  };
  auto quiet = [&](AudioDevice& d) { d.PlayOneShot(d.CreateVoice(), a); };

  for (bool tooLoud : {false, true}) {
    auto plain = OpenDevice();
    ASSERT_TRUE(plain);
    tooLoud ? play(*plain) : quiet(*plain);
    Mix expected = plain->Render(9600);

    bool gone = false;
    auto owned = std::make_unique<AskedStream>(kRate, &gone);
    AskedStream* stream = owned.get();
    std::string error;
    auto device = OpenALAudioDevice::OpenOnStream(std::move(owned), &error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(stream->started());
    EXPECT_TRUE(device->Render(16).empty());  // the stream asks; nobody else renders
    tooLoud ? play(*device) : quiet(*device);
    Mix heard;
    for (int i = 0; i < 5; ++i) {
      Mix block = stream->Ask(2048);
      heard.insert(heard.end(), block.begin(), block.end());
    }
    const std::size_t delay = 2 * OutputLimiter(kRate).delayFrames();
    if (tooLoud) {
      ASSERT_GT(Peak(expected), 1.2f);
      EXPECT_LE(Peak(heard), OutputLimiter::kCeiling + 1e-6f);
      EXPECT_GT(Peak(heard), 0.9f);
    } else {
      // Within full scale it is the same mix, later by the limiter's look-ahead.
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(heard[i + delay], expected[i], 1e-6f) << i;
      }
    }
    device.reset();
    EXPECT_TRUE(gone);  // the device stops its stream when it goes
  }
}

TEST(OpenALLoopback, AStreamAtAnUnusableRateIsClosedAndTheReasonGiven) {
  bool gone = false;
  std::string error;
  EXPECT_FALSE(OpenALAudioDevice::OpenOnStream(std::make_unique<AskedStream>(10, &gone), &error));
  EXPECT_TRUE(gone);
  EXPECT_NE(error.find("10 Hz"), std::string::npos) << error;
  // The program then tries OpenAL's own output, which this test run has none of: silence.
  gone = false;
  std::string warning;
  auto device = OpenAudioOutput(&warning, std::make_unique<AskedStream>(10, &gone));
  EXPECT_TRUE(gone);
  EXPECT_TRUE(dynamic_cast<RecordingAudioDevice*>(device.get()));
  EXPECT_NE(warning.find("no sound output"), std::string::npos) << warning;
}

}  // namespace
