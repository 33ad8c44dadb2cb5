// SDL's audio output as the engine's sound stream.
#include "engine/backend/desktop/SdlAudioStream.h"

#include <SDL.h>

namespace engine::desktop {

std::unique_ptr<SdlAudioStream> SdlAudioStream::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioStream> stream(new SdlAudioStream());
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = &SdlAudioStream::Callback;
  want.userdata = stream.get();
  // Without any change allowed, SDL converts to whatever the output runs at, so the mix is
  // always stereo float at kSampleRate.
  stream->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (stream->device_ == 0) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return stream;
}

SdlAudioStream::~SdlAudioStream() {
  // Waits for SDL's audio thread: no block is asked for after this.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioStream::Start(Pull pull, void* user) {
  // SDL's audio thread reads these only after it sees the device unpaused, which SDL sets under
  // the device's lock.
  pull_ = pull;
  user_ = user;
  SDL_PauseAudioDevice(device_, 0);
}

// SDL calls it only once Start has unpaused the device (it plays silence while paused).
void SdlAudioStream::Callback(void* self, Uint8* stream, int bytes) {
  auto& s = *static_cast<SdlAudioStream*>(self);
  s.pull_(s.user_, reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine::desktop
