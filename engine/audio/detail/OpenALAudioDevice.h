// Real sound output over OpenAL (short clips as whole buffers, long ones streamed as they play):
// through OpenAL's own output, or mixed for a platform's sound stream; and the loopback form,
// which mixes into a buffer on request with no sound card and no real-time wait (used by tests to
// check the mix itself).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioOutput.h"

namespace engine {

class OpenALAudioDevice final : public AudioDevice {
 public:
  // One-shots play on a shared pool of sources that grows up to this size; past it the oldest
  // sounding one-shot gives way to the new one.
  static constexpr int kMaxOneShotSources = 32;
  // A voice's clip longer than this many half-second buffers streams through as many of them.
  static constexpr int kStreamBuffers = 4;

  // The system's default output. Null with the reason when there is none (no sound card).
  static std::unique_ptr<OpenALAudioDevice> Open(std::string* error);
  // A loopback device mixing stereo float at `sampleRate`; null with the reason when the OpenAL
  // library lacks the loopback extension.
  static std::unique_ptr<OpenALAudioDevice> OpenLoopback(int sampleRate, std::string* error);
  // Mixes for `stream` at its rate, through an OutputLimiter, from the stream's thread; the stream
  // is started here and stopped first when the device goes. Null with the reason (and the stream
  // closed) when the loopback device cannot mix at that rate.
  static std::unique_ptr<OpenALAudioDevice> OpenOnStream(std::unique_ptr<AudioStream> stream,
                                                         std::string* error);

  ~OpenALAudioDevice() override;

  bool IsLoopback() const;
  int SampleRate() const;
  // Loopback only: mixes the next `frames` frames into `out` as interleaved stereo floats (left,
  // right), advancing every playing sound by that much. False on a real device and on one that
  // mixes for a stream.
  bool Render(float* out, int frames);
  std::vector<float> Render(int frames);

  double SecondsUntilUpdateNeeded() const override;

  // For tests: one-shot sources sounding now, and clips held as OpenAL buffers.
  int OneShotsPlaying() const;
  std::size_t CachedBuffers() const;

 protected:
  void OnCreateVoice(VoiceId voice) override;
  void OnDestroyVoice(VoiceId voice) override;
  void OnSetClip(VoiceId voice, const Voice& state,
                 const std::shared_ptr<const AudioClip>& clip) override;
  void OnPlay(VoiceId voice, const Voice& state) override;
  void OnStop(VoiceId voice, const Voice& state) override;
  bool OnIsPlaying(VoiceId voice, const Voice& state) const override;
  void OnSetVolume(VoiceId voice, const Voice& state) override;
  void OnSetLoop(VoiceId voice, const Voice& state) override;
  void OnPlayOneShot(VoiceId voice, const Voice& state,
                     const std::shared_ptr<const AudioClip>& clip, float volumeScale) override;
  void OnSetMasterVolume(float volume) override;
  void OnUpdate(double previousTime) override;

 private:
  struct State;
  explicit OpenALAudioDevice(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
