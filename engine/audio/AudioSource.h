// The audio source: a component that plays clips through the audio device of its world (one
// voice per source).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

// Without a device in its world (a tool, a test without an engine) a source stays silent and
// reads as not playing.
class AudioSource final : public Component {
 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> c);
  float volume() const { return volume_; }
  void SetVolume(float v);
  bool loop() const { return loop_; }
  void SetLoop(bool l);

  // The current clip from its start (restarts when already playing).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Fires an overlapping clip, at the source's volume times the scale.
  void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);

  void OnCreate() override;
  void OnShow() override;
  void OnHide() override;
  void OnDestroyed() override;

  static void Reflect(TypeBuilder<AudioSource>& t);

 private:
  // The world's device, or null.
  AudioDevice* Device() const;
  // The source's voice on the world's device, made (with the source's settings) on first use
  // and again when the device has been replaced; kNoVoice without a device.
  VoiceId Voice();
  // The voice when it lives on the world's device now; kNoVoice otherwise.
  VoiceId LiveVoice() const;

  VoiceId voice_ = kNoVoice;
  std::uint64_t deviceSerial_ = 0;  // of the device the voice was made on
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnShow_ = false;
};

}  // namespace engine
