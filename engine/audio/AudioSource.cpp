// Audio sources over the audio device of their world.
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

// Keeps clip, volume and loop as the source's own settings and mirrors them onto one voice of the
// world's device. Commands go through Voice(), which makes or remakes the voice when needed;
// queries and teardown use LiveVoice(), which never makes one.
AudioSource::~AudioSource() {
  if (AudioDevice* d = Device(); d && LiveVoice() != kNoVoice) d->DestroyVoice(voice_);
}

AudioDevice* AudioSource::Device() const { return object() ? object()->world().audio() : nullptr; }

VoiceId AudioSource::LiveVoice() const {
  // Each device numbers its voices from 1, so an old id could name another source's voice on a new
  // device; the serial rules that out.
  AudioDevice* d = Device();
  return d && d->Serial() == deviceSerial_ && d->HasVoice(voice_) ? voice_ : kNoVoice;
}

VoiceId AudioSource::Voice() {
  AudioDevice* d = Device();
  if (!d) return kNoVoice;
  if (LiveVoice() == kNoVoice) {
    // First use, or the device was replaced: a fresh voice with the source's settings. The old
    // device's voices went with it.
    deviceSerial_ = d->Serial();
    voice_ = d->CreateVoice();
    d->SetVolume(voice_, volume_);
    d->SetLoop(voice_, loop_);
    d->SetClip(voice_, clip_);
  }
  return voice_;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> c) {
  // Stored before Voice() runs, because a fresh voice is set up from the stored settings.
  clip_ = std::move(c);
  if (VoiceId v = Voice()) Device()->SetClip(v, clip_);
}

void AudioSource::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (VoiceId voice = Voice()) Device()->SetVolume(voice, volume_);
}

void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (VoiceId v = Voice()) Device()->SetLoop(v, loop_);
}

void AudioSource::Play() {
  VoiceId v = Voice();
  if (!v) return;
  // Reflect binds clip_ itself, so it may have changed without SetClip. The device ignores a clip
  // it already has.
  Device()->SetClip(v, clip_);
  Device()->Play(v);
}

void AudioSource::Stop() {
  if (VoiceId v = Voice()) Device()->Stop(v);
}

bool AudioSource::isPlaying() const {
  VoiceId v = LiveVoice();
  return v != kNoVoice && Device()->IsPlaying(v);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c) return;
  if (VoiceId v = Voice()) Device()->PlayOneShot(v, std::move(c), volumeScale);
}

void AudioSource::OnCreate() { Voice(); }

void AudioSource::OnShow() {
  if (playOnShow_ && clip_) Play();
}

void AudioSource::OnHide() {
  // Stop() alone would create a voice just to stop it.
  if (isPlaying()) Stop();
}

void AudioSource::OnDestroyed() {
  if (LiveVoice() != kNoVoice) Device()->DestroyVoice(voice_);
  // With both cleared, the destructor finds no live voice and does not destroy it again.
  voice_ = kNoVoice;
  deviceSerial_ = 0;
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip_)
      .Field("volume", &AudioSource::volume_)
      .Field("loop", &AudioSource::loop_)
      .Field("playOnShow", &AudioSource::playOnShow_);
}

}  // namespace engine
