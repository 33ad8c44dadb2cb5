// The desktop's sound stream: SDL's audio output, asking for the mix from SDL's audio thread in
// blocks of about 43 ms. One wake of that thread per block is all the output costs while the
// music plays on a still screen.
#pragma once

#include <SDL_audio.h>

#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"

namespace engine::desktop {

class SdlAudioStream final : public AudioStream {
 public:
  // The rate asked for: the content's music is made at it, so it plays unresampled where the
  // output runs at it too (SDL converts for one that does not).
  static constexpr int kSampleRate = 48000;
  // A sound asked for is heard within about two blocks (the one being mixed next, and the one
  // queued ahead of it): up to about 85 ms here. Larger blocks wake the thread less often but
  // let a tap's sound lag its picture noticeably.
  static constexpr int kBlockFrames = 2048;

  // Starts SDL's audio system and opens the default output, not yet playing. Null with SDL's
  // reason when there is none. SDL's systems start on the main thread: call this there, before
  // a thread of its own goes on to start the mix.
  static std::unique_ptr<SdlAudioStream> Open(std::string* error);
  ~SdlAudioStream() override;
  SdlAudioStream(const SdlAudioStream&) = delete;
  SdlAudioStream& operator=(const SdlAudioStream&) = delete;

  int SampleRate() const override { return kSampleRate; }
  void Start(Pull pull, void* user) override;

 private:
  SdlAudioStream() = default;
  static void Callback(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  Pull pull_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace engine::desktop
