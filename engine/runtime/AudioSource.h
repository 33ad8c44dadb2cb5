// Audio sources: a component that plays clips through the engine's audio device (one voice per
// source), and the listener's master volume.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

// The device every source plays through; the program installs the real one, tests and the
// headless run a recording one.
class AudioSystem final {
 public:
  static AudioDevice& device();
  static void SetDevice(AudioDevice* device);
};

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
  VoiceId Voice();
  VoiceId voice_ = kNoVoice;
  AudioDevice* device_ = nullptr;
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnShow_ = false;
};

class AudioListener final {
 public:
  static float volume() { return AudioSystem::device().MasterVolume(); }
  static void SetVolume(float v) { AudioSystem::device().SetMasterVolume(v); }
};

}  // namespace engine
