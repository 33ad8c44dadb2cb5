// An audio device with no output: it keeps what played and when, and works out from each clip's
// length whether a voice is still playing. The headless backend and tests use it; with events off
// it is the silent device of a machine without a sound card.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

enum class AudioEventKind {
  CreateVoice,
  DestroyVoice,
  Clip,     // the voice's current clip changed (a Stop comes first if it was playing)
  Play,     // the current clip started from the beginning
  Stop,     // the current clip was stopped while it played
  Ended,    // the current clip reached its end (time = the exact end, not the frame's)
  OneShot,  // a one-shot started; volume = voice volume * scale
  Volume,   // the voice's volume changed
  Loop,     // the voice's loop flag changed
  Master,   // the master volume changed; volume = the new master volume, voice = kNoVoice
};

struct AudioEvent {
  double time = 0;  // real time, as given to Update
  AudioEventKind kind = AudioEventKind::Play;
  VoiceId voice = kNoVoice;
  std::string clip;   // name of the clip concerned (the voice's current clip for most kinds)
  float volume = 0;   // the voice's volume then (for OneShot and Master, as said above)
  float scale = 1;    // a one-shot's own volume scale
  bool loop = false;  // the voice's loop flag then
};

const char* AudioEventKindName(AudioEventKind kind);
// One line such as "1.5 OneShot voice=2 clip=click volume=0.5 scale=0.5", for test messages.
std::string Describe(const AudioEvent& event);

class RecordingAudioDevice final : public AudioDevice {
 public:
  // Without `keepEvents` nothing is recorded, so a long silent run does not grow.
  explicit RecordingAudioDevice(bool keepEvents = true) : keepEvents_(keepEvents) {}

  const std::vector<AudioEvent>& Events() const { return events_; }
  // The events of one kind, of one voice unless `voice` is kNoVoice.
  std::vector<AudioEvent> EventsOf(AudioEventKind kind, VoiceId voice = kNoVoice) const;
  // How many events of a kind there are, for one clip unless `clipName` is empty.
  int Count(AudioEventKind kind, const std::string& clipName = "") const;
  void ClearEvents() { events_.clear(); }
  // Every event as Describe lines, one per line.
  std::string Transcript() const;

  // Seconds into the current clip that the voice is now (0 when not playing).
  double PlaybackPosition(VoiceId voice) const;
  // One-shots still sounding, of one voice or (kNoVoice) of all.
  int ActiveOneShots(VoiceId voice = kNoVoice) const;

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
  struct Track {
    bool playing = false;
    double start = 0;  // start of the current pass
  };
  struct OneShot {
    VoiceId voice;
    double end;
  };
  void Record(AudioEventKind kind, VoiceId voice, const Voice* state, double time,
              const std::string& clip, float scale = 1);
  bool Sounding(const Track& track, const Voice& state) const;

  bool keepEvents_;
  std::vector<AudioEvent> events_;
  std::unordered_map<VoiceId, Track> tracks_;
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
