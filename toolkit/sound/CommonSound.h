// The one place through which the system plays short sounds: an effects channel (clicks, card
// sounds) and a voice channel (spoken voice-overs), reached through static operations.
#pragma once

#include <memory>
#include <type_traits>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace KopLib::CommonSound {

using Clip = std::shared_ptr<engine::AudioClip>;

// A number given as a volume: any number but a bool, which says whether an effect is exclusive.
template <class T>
concept VolumeNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// The first channel component created becomes the instance; later copies remove their own
// objects. With no live instance, play requests do nothing and the channels read as silent.
class CommonSound final : public engine::Component {
 public:
  // The live channel component, or null (a destroyed one reads as none).
  static CommonSound* Instance() { return instance_.get(); }

  bool keepAcrossSceneLoads = false;

  // Effects overlap by default (one-shots); an exclusive effect replaces the channel's current
  // clip and plays at the channel's own volume.
  static void PlayFX(const Clip& clip);
  static void PlayFX(const Clip& clip, float volume);
  static void PlayFX(const Clip& clip, bool exclusive);
  static void PlayFX(const Clip& clip, float volume, bool exclusive);
  // Any other number is a volume too: without this, PlayFX(clip, 0.5) and PlayFX(clip, 1) could
  // mean the float or the bool form alike and would not compile.
  template <VolumeNumber Number>
  static void PlayFX(const Clip& clip, Number volume) {
    PlayFX(clip, static_cast<float>(volume));
  }
  // Voices replace the previous voice by default.
  static void PlayVO(const Clip& clip);
  static void PlayVO(const Clip& clip, bool exclusive);

  // Whether the channel's current clip is sounding (one-shots do not count).
  static bool FXChannelIsPlaying();
  static bool VOChannelIsPlaying();

  void OnCreate() override;

  static void Reflect(engine::TypeBuilder<CommonSound>& t);

 private:
  static void PlayExclusive(engine::AudioSource* audioSource, const Clip& clip);
  static void PlayOneShot(engine::AudioSource* audioSource, const Clip& clip);
  static void PlayOneShot(engine::AudioSource* audioSource, const Clip& clip, float volume);

  static inline engine::Ref<CommonSound> instance_;
  engine::Ref<engine::AudioSource> audioSourceFX;
  engine::Ref<engine::AudioSource> audioSourceVO;
};

// Registers CommonSound (once; later calls do nothing).
void RegisterCommonSoundTypes();

}  // namespace KopLib::CommonSound
