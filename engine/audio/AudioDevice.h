// The sound output the engine plays through: voices, each with a current clip, a volume and a loop
// flag, that can also fire overlapping one-shots; and the listener's master volume.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

// The rules every device shares live here, so a test device and a real one behave alike:
// - Volumes (voice, one-shot scale, master) are clamped to [0, 1]; NaN counts as 0.
// - Calls with a voice that does not exist (or kNoVoice) do nothing and read as silent.
// - A voice's current clip plays from Play until its end (never, when looping) or Stop, and that
//   alone is what IsPlaying reports. Play while playing restarts from the beginning. Play with no
//   clip, or with an empty clip, plays nothing.
// - SetClip with a different clip stops the current one (the new clip starts only with Play);
//   one-shots carry on.
// - One-shots overlap each other and the current clip; Stop and SetClip do not touch them. Their
//   loudness is the voice's volume (followed live) times their own scale. DestroyVoice silences
//   the voice and its one-shots.
// - Turning the loop flag off while playing lets the current pass finish.
// - Output = clip samples * voice volume [* one-shot scale] * master volume, summed.
class AudioDevice {
 public:
  AudioDevice();
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Unique for the life of the program, never reused: a voice made on a device that has since
  // been replaced (perhaps by one at the same address) is told apart by it.
  std::uint64_t Serial() const { return serial_; }

  VoiceId CreateVoice();
  void DestroyVoice(VoiceId voice);
  bool HasVoice(VoiceId voice) const { return voices_.count(voice) != 0; }

  void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip);
  std::shared_ptr<const AudioClip> Clip(VoiceId voice) const;
  void Play(VoiceId voice);
  void Stop(VoiceId voice);
  bool IsPlaying(VoiceId voice) const;
  void SetVolume(VoiceId voice, float volume);
  float Volume(VoiceId voice) const;
  void SetLoop(VoiceId voice, bool loop);
  bool Loop(VoiceId voice) const;
  void PlayOneShot(VoiceId voice, std::shared_ptr<const AudioClip> clip, float volumeScale = 1);

  // The listener's master volume, over every voice and one-shot.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }

  // Once per frame, with the program's real time in seconds (a time earlier than the last one
  // given counts as the last one).
  void Update(double realTimeSeconds);
  // The time last given to Update (0 before the first call).
  double Now() const { return now_; }
  // Seconds of real time until the device needs its next Update to keep sounding right (music
  // streamed into a queue that runs low); infinity when it can wait for the next frame whenever
  // that comes. A loop that sleeps while nothing moves wakes by then.
  virtual double SecondsUntilUpdateNeeded() const;

 protected:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
  };
  const Voice* FindVoice(VoiceId voice) const;

  // What each device does. The base has already checked the voice and the arguments.
  virtual void OnCreateVoice(VoiceId voice) = 0;
  virtual void OnDestroyVoice(VoiceId voice) = 0;
  // Only called when the clip actually changes; `state` still holds the old clip.
  virtual void OnSetClip(VoiceId voice, const Voice& state,
                         const std::shared_ptr<const AudioClip>& clip) = 0;
  // `state.clip` is never null here.
  virtual void OnPlay(VoiceId voice, const Voice& state) = 0;
  virtual void OnStop(VoiceId voice, const Voice& state) = 0;
  virtual bool OnIsPlaying(VoiceId voice, const Voice& state) const = 0;
  // Only called when the value actually changes; `state` already holds it.
  virtual void OnSetVolume(VoiceId voice, const Voice& state) = 0;
  virtual void OnSetLoop(VoiceId voice, const Voice& state) = 0;
  // `clip` is never null; `volumeScale` is already clamped.
  virtual void OnPlayOneShot(VoiceId voice, const Voice& state,
                             const std::shared_ptr<const AudioClip>& clip, float volumeScale) = 0;
  virtual void OnSetMasterVolume(float volume) = 0;
  // Called after Now() has moved to the new time.
  virtual void OnUpdate(double previousTime) = 0;

 private:
  std::uint64_t serial_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId nextVoice_ = 1;
  float masterVolume_ = 1;
  double now_ = 0;
};

// Clamps to [0, 1]; NaN gives 0.
float ClampVolume(float volume);

}  // namespace engine
