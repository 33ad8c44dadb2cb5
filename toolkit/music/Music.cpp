// The background music player.
#include "toolkit/music/Music.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace KopLib::Music {

// Plays one looping or single track through the object's audio source and fades it out on request.
// OnCreate claims the shared instance and finds the source; Play looks up the clip by track number
// in the track list, whose length ReinitializeTracksList adjusts. A fade is a routine that lowers
// the volume frame by frame and ends in Stop, so starting a track or another fade first cancels
// the running routines.
void MusicTracklistSO::ReinitializeTracksList() {
  auto wanted = static_cast<size_t>(AudioClipsToDefine());
  while (tracks.size() > wanted) tracks.pop_back();
  while (tracks.size() < wanted) tracks.emplace_back();
}

void MusicTracklistSO::Reflect(engine::TypeBuilder<MusicTracklistSO>& t) {
  t.Field("tracks", &MusicTracklistSO::tracks);
}

void Music::OnCreate() {
  if (!instance) {
    instance = this;
  } else if (instance.get() != this) {
    // The first player keeps playing; this copy goes at the end of the frame.
    engine::World::Current().Destroy(object());
  }

  if (keepAcrossSceneLoads) {
    if (transform().parent()) {
      engine::Log::Warning(
          "Music: keeping the player across scene loads only works for an object at the root of "
          "the scene; it is not kept and ends with its scene.");
    } else {
      engine::World::Current().KeepAcrossLoads(object());
    }
  }

  audioSrc_ = GetComponent<engine::AudioSource>();
  if (audioSrc_) {
    // Read once, before a fade can lower it; Play restores this level and FadeOut starts from it.
    initialVolume_ = audioSrc_->volume();
  } else if (!destroyPending()) {
    engine::Log::Error("Music: no audio source on '" + object()->name() +
                       "'; the player stays silent.");
  }
}

void Music::OnFirstFrame() {
  if (playTrack0OnStart) Play(MusicTrack::Home);
}

void Music::Play(MusicTrack trackToPlay, bool loopedPlayback) {
  // Takes effect even if the track is already current or is then rejected.
  if (audioSrc_) audioSrc_->SetLoop(loopedPlayback);
  Play(trackToPlay);
}

void Music::Play(MusicTrack trackToPlay) {
  // Comes before the early return, so that asking for the current track also cancels a fade that
  // would end in Stop.
  StopAllRoutines();
  if (trackToPlay == currentTrack_) return;
  int slot = static_cast<int>(trackToPlay);
  if (!tracklist || slot < 0 || slot >= static_cast<int>(tracklist->tracks.size())) {
    engine::Log::Warning(
        engine::Format("Music: track {0} has no slot in the track list; nothing changes.", slot));
    return;
  }
  if (!audioSrc_) return;
  audioSrc_->SetVolume(initialVolume_);
  audioSrc_->SetClip(tracklist->tracks[static_cast<size_t>(slot)]);
  audioSrc_->Play();
  // Reached only once the clip has been started, so a rejected request leaves the previous track
  // current.
  currentTrack_ = trackToPlay;
}

void Music::Stop() {
  if (audioSrc_) audioSrc_->Stop();
  // Without this, a later Play of the same track would return early as already current.
  currentTrack_ = MusicTrack::None;
}

void Music::StopWithFadeOut() { StopWithFadeOut(defaultFadeLength); }

void Music::StopWithFadeOut(float fadeOutLength) {
  StopAllRoutines();
  StartRoutine(FadeOut(fadeOutLength));
}

engine::Routine Music::FadeOut(float length) {
  float t = 0;
  while (t <= length) {
    // A length of 0 keeps u at 0 instead of dividing by zero; the volume then stays at its initial
    // level until Stop.
    float u = length > 0 ? engine::Clamp01(t / length) : 0;
    // With length 0.5 and t 0.125, u is 0.25 and s is 0.15625, so the volume is 0.84375 of the
    // initial one.
    float s = 3 * u * u - 2 * u * u * u;
    // smoothstep from the initial volume down to 0
    if (audioSrc_) audioSrc_->SetVolume(0 * s + initialVolume_ * (1 - s));
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
  }
  Stop();
}

void Music::Reflect(engine::TypeBuilder<Music>& t) {
  t.Field("playTrack0OnStart", &Music::playTrack0OnStart)
      .Field("keepAcrossSceneLoads", &Music::keepAcrossSceneLoads)
      .Field("defaultFadeLength", &Music::defaultFadeLength)
      .Field("tracklist", &Music::tracklist)
      .Op("Play", static_cast<void (Music::*)(MusicTrack)>(&Music::Play))
      .Op("Stop", &Music::Stop)
      .Op("StopWithFadeOut", static_cast<void (Music::*)()>(&Music::StopWithFadeOut));
}

void RegisterMusicTypes() {
  engine::RegisterAsset<MusicTracklistSO>("MusicTracklistSO");
  engine::RegisterComponent<Music>("Music");
}

}  // namespace KopLib::Music
