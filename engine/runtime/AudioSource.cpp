// Audio sources over the engine's audio device.
#include "engine/runtime/AudioSource.h"

#include "engine/audio/RecordingAudioDevice.h"

namespace engine {

namespace {
// Plays each source through one voice on the current device, making that voice on demand. Sources
// keep their own clip, volume and loop, so when the device is swapped the next call that needs a
// voice rebuilds it from those fields. Playback in progress is not carried over.
AudioDevice* gDevice = nullptr;
}

AudioDevice& AudioSystem::device() {
  if (!gDevice) {
    // Nothing installed yet (a tool, a test without an engine): a silent device keeps the
    // sources working.
    static RecordingAudioDevice silent;
    return silent;
  }
  return *gDevice;
}

// Only the pointer is kept, so the caller owns the device; null brings back the silent one.
void AudioSystem::SetDevice(AudioDevice* device) { gDevice = device; }

AudioSource::~AudioSource() {
  // After a swap the old device may already be destroyed, so device_ is compared before it is
  // dereferenced.
  if (device_ && voice_ != kNoVoice && device_ == &AudioSystem::device()) device_->DestroyVoice(voice_);
}

VoiceId AudioSource::Voice() {
  AudioDevice& d = AudioSystem::device();
  if (device_ != &d || !d.HasVoice(voice_)) {
    // First use, or the device changed under us: a fresh voice with the source's settings.
    device_ = &d;
    voice_ = d.CreateVoice();
    d.SetVolume(voice_, volume_);
    d.SetLoop(voice_, loop_);
    d.SetClip(voice_, clip_);
  }
  return voice_;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> c) {
  clip_ = std::move(c);
  AudioSystem::device().SetClip(Voice(), clip_);
}

void AudioSource::SetVolume(float v) {
  // Clamps to 0..1: 1.5 is stored as 1, -0.2 as 0.
  volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
  AudioSystem::device().SetVolume(Voice(), volume_);
}

void AudioSource::SetLoop(bool l) {
  loop_ = l;
  AudioSystem::device().SetLoop(Voice(), loop_);
}

void AudioSource::Play() {
  VoiceId v = Voice();
  AudioSystem::device().SetClip(v, clip_);
  AudioSystem::device().Play(v);
}

void AudioSource::Stop() { AudioSystem::device().Stop(Voice()); }

bool AudioSource::isPlaying() const {
  // Asks without creating a voice; a source whose device was replaced reports false.
  return device_ == &AudioSystem::device() && device_->IsPlaying(voice_);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c) return;
  AudioSystem::device().PlayOneShot(Voice(), std::move(c), volumeScale);
}

void AudioSource::OnCreate() { Voice(); }

void AudioSource::OnShow() {
  if (playOnShow_ && clip_) Play();
}

void AudioSource::OnHide() {
  if (isPlaying()) Stop();
}

void AudioSource::OnDestroyed() {
  if (device_ == &AudioSystem::device()) device_->DestroyVoice(voice_);
  // Clearing both fields keeps the destructor from destroying the same voice again.
  voice_ = kNoVoice;
  device_ = nullptr;
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip_)
      .Field("volume", &AudioSource::volume_)
      .Field("loop", &AudioSource::loop_)
      .Field("playOnShow", &AudioSource::playOnShow_);
}

}  // namespace engine
