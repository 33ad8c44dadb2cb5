// The background music player: one track at a time from a track list, kept across scene loads,
// a request for the track already playing ignored, and a smooth fade-out before a scene change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace KopLib::Music {

// A track's number is its slot in the track list; None has no slot.
enum class MusicTrack : std::int32_t { None = -1, Home = 0, Game = 1 };
// Members of MusicTrack, None included.
inline constexpr int kMusicTrackMemberCount = 3;

// The clip of each track, at the index given by the track's number.
class MusicTracklistSO final : public engine::Asset {
 public:
  std::vector<std::shared_ptr<engine::AudioClip>> tracks;
  // Where the MusicTrack list is declared; kept with the asset, not used at run time.
  static constexpr int tracklistEnumLineNumber = 6;

  // One slot per track (None has none).
  int AudioClipsToDefine() const { return kMusicTrackMemberCount - 1; }
  // Exactly AudioClipsToDefine() entries: extra ones are dropped from the end, missing ones are
  // appended empty, existing clips stay where they are.
  void ReinitializeTracksList();

  static void Reflect(engine::TypeBuilder<MusicTracklistSO>& t);
};

class Music final : public engine::Component {
 public:
  // The live player; a destroyed one reads as none.
  static inline engine::Ref<Music> instance;
  static constexpr int unsetMusicTrackEnumVal = static_cast<int>(MusicTrack::None);

  bool playTrack0OnStart = false;
  bool keepAcrossSceneLoads = true;
  float defaultFadeLength = 0.5f;  // seconds
  std::shared_ptr<MusicTracklistSO> tracklist;

  // The track last started and not stopped (still current while a fade-out runs).
  MusicTrack CurrentTrack() const { return currentTrack_; }

  // Switches to the track at the emitter's initial volume; the track already current goes on
  // undisturbed (a running fade-out is cancelled where it is).
  void Play(MusicTrack trackToPlay);
  // The same, after setting the emitter's loop flag.
  void Play(MusicTrack trackToPlay, bool loopedPlayback);
  // Stops at once; the volume stays as it is.
  void Stop();
  void StopWithFadeOut();
  // Fades the volume from the initial level to 0 over that many seconds of game time, then
  // stops. A fade already running ends where it is and this one starts afresh.
  void StopWithFadeOut(float fadeOutLength);

  void OnCreate() override;
  void OnFirstFrame() override;

  static void Reflect(engine::TypeBuilder<Music>& t);

 private:
  engine::Routine FadeOut(float length);

  MusicTrack currentTrack_ = MusicTrack::None;
  engine::Ref<engine::AudioSource> audioSrc_;
  float initialVolume_ = 1;
};

// Registers MusicTracklistSO and Music (once; later calls do nothing).
void RegisterMusicTypes();

}  // namespace KopLib::Music
