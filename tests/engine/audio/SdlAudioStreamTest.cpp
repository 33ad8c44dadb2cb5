// The desktop's sound stream over SDL's dummy output (no sound card): it asks for blocks of the
// promised size from its own thread once started, stops asking when it goes, and the program's
// sound output mixes for it, so that sounds play on in real time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/detail/OpenALAudioDevice.h"
#include "engine/backend/desktop/SdlAudioStream.h"
#include "tests/engine/audio/AudioTestSupport.h"

using engine::desktop::SdlAudioStream;
using Clock = std::chrono::steady_clock;

namespace {

const bool kDummyOutput = setenv("SDL_AUDIODRIVER", "dummy", 1) == 0;

struct Asked {
  std::atomic<int> blocks{0};
  std::atomic<int> wrongSizes{0};
};

void Count(void* user, float* interleaved, int frames) {
  auto& asked = *static_cast<Asked*>(user);
  if (frames != SdlAudioStream::kBlockFrames) ++asked.wrongSizes;
  for (int i = 0; i < 2 * frames; ++i) interleaved[i] = 0;
  ++asked.blocks;
}

template <typename Done>
bool WaitFor(Done done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(SdlAudioStream, AsksForWholeBlocksOnceStartedAndNoMoreOnceGone) {
  ASSERT_TRUE(kDummyOutput);
  std::string error;
  std::unique_ptr<SdlAudioStream> stream = SdlAudioStream::Open(&error);
  ASSERT_TRUE(stream) << error;
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  EXPECT_EQ(stream->SampleRate(), SdlAudioStream::kSampleRate);

  Asked asked;
  stream->Start(&Count, &asked);
  EXPECT_TRUE(WaitFor([&] { return asked.blocks >= 3; }));
  EXPECT_EQ(asked.wrongSizes, 0);
  stream.reset();
  const int after = asked.blocks;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(asked.blocks, after);
}

TEST(SdlAudioStream, TheProgramsOutputMixesForItAndSoundsPlayOnInRealTime) {
  ASSERT_TRUE(kDummyOutput);
  std::string error, warning;
  std::unique_ptr<SdlAudioStream> stream = SdlAudioStream::Open(&error);
  ASSERT_TRUE(stream) << error;
  std::unique_ptr<engine::AudioDevice> device =
      engine::OpenAudioOutput(&warning, std::move(stream));
  EXPECT_TRUE(warning.empty()) << warning;
  auto* mixed = dynamic_cast<engine::OpenALAudioDevice*>(device.get());
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->SampleRate(), SdlAudioStream::kSampleRate);

  engine::VoiceId voice = device->CreateVoice();
  device->SetClip(voice, audiotest::ToneClip("tone", 4800));  // 0.1 s
  device->Play(voice);
  ASSERT_TRUE(device->IsPlaying(voice));
  // Nothing but the stream's thread moves the mix on.
  EXPECT_TRUE(WaitFor([&] { return !device->IsPlaying(voice); }));
}

}  // namespace
