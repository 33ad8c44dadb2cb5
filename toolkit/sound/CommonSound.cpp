// The sound-effect and voice channels.
#include "toolkit/sound/CommonSound.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace KopLib::CommonSound {

// Plays clips on two audio sources, one for effects and one for voice, held by a single shared
// instance. The play calls look up that instance themselves and do nothing audible when it or the
// source is absent. Each channel either layers a clip as a one-shot or goes through PlayExclusive,
// which replaces what the source is playing.
void CommonSound::OnCreate() {
  if (!instance_) {
    instance_ = this;
  } else if (instance_.get() != this) {
    engine::World::Current().Destroy(object());
  }
  if (keepAcrossSceneLoads) engine::World::Current().KeepAcrossLoads(object());
}

void CommonSound::PlayFX(const Clip& clip) { PlayFX(clip, 1.0f, false); }
void CommonSound::PlayFX(const Clip& clip, float volume) { PlayFX(clip, volume, false); }
void CommonSound::PlayFX(const Clip& clip, bool exclusive) { PlayFX(clip, 1.0f, exclusive); }

void CommonSound::PlayFX(const Clip& clip, float volume, bool exclusive) {
  // Also protects the warning below, which reads the clip's name.
  if (!clip) return;
  CommonSound* self = Instance();
  engine::AudioSource* fx = self ? self->audioSourceFX.get() : nullptr;
  if (!exclusive) {
    if (fx) fx->PlayOneShot(clip, volume);
    return;
  }
  // The exclusive path has no volume parameter, so the clip still plays, at whatever level the
  // source is set to.
  if (volume != 1.0f)
    engine::Log::Warning("Playing exclusive clip " + clip->Name() +
                         " with non-1 volume not supported.");
  PlayExclusive(fx, clip);
}

// Voice is exclusive by default, so a new line cuts off the previous one, whereas effects overlap
// by default.
void CommonSound::PlayVO(const Clip& clip) { PlayVO(clip, true); }

void CommonSound::PlayVO(const Clip& clip, bool exclusive) {
  if (!clip) return;
  CommonSound* self = Instance();
  engine::AudioSource* vo = self ? self->audioSourceVO.get() : nullptr;
  if (exclusive) {
    PlayExclusive(vo, clip);
  } else if (vo) {
    vo->PlayOneShot(clip, 1.0f);
  }
}

bool CommonSound::FXChannelIsPlaying() {
  CommonSound* self = Instance();
  // A missing instance or source counts as not playing, so a caller waiting for silence is not
  // held up.
  return self && self->audioSourceFX && self->audioSourceFX->isPlaying();
}

bool CommonSound::VOChannelIsPlaying() {
  CommonSound* self = Instance();
  return self && self->audioSourceVO && self->audioSourceVO->isPlaying();
}

// Stops the source before changing its clip, then starts the new one from the source's own
// settings. Requesting the clip that is already playing therefore restarts it.
void CommonSound::PlayExclusive(engine::AudioSource* audioSource, const Clip& clip) {
  if (!audioSource) return;
  if (audioSource->isPlaying()) audioSource->Stop();
  audioSource->SetClip(clip);
  audioSource->Play();
}

void CommonSound::PlayOneShot(engine::AudioSource* audioSource, const Clip& clip) {
  PlayOneShot(audioSource, clip, 1.0f);
}

void CommonSound::PlayOneShot(engine::AudioSource* audioSource, const Clip& clip, float volume) {
  if (audioSource) audioSource->PlayOneShot(clip, volume);
}

void CommonSound::Reflect(engine::TypeBuilder<CommonSound>& t) {
  t.Field("keepAcrossSceneLoads", &CommonSound::keepAcrossSceneLoads)
      .Field("audioSourceFX", &CommonSound::audioSourceFX)
      .Field("audioSourceVO", &CommonSound::audioSourceVO);
}

void RegisterCommonSoundTypes() { engine::RegisterComponent<CommonSound>("CommonSound"); }

}  // namespace KopLib::CommonSound
