// The recording device: playback worked out from clip lengths and the time given to Update.
#include "engine/audio/RecordingAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Simulates playback by arithmetic: whether a voice plays follows from its clip's length, the
// start time in its track and Now(). The hooks called for voice changes update that track or the
// one-shot list and add an event to a bounded record, where a new event pushes out the oldest once
// it is full. Sounding is the shared test for "still playing", and OnUpdate turns clips whose time
// has run out into Ended events. A missing clip has length 0 here and so counts as not playing.
double ClipLength(const std::shared_ptr<const AudioClip>& clip) {
  return clip ? clip->LengthSeconds() : 0.0;
}

}  // namespace

const char* AudioEventKindName(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::CreateVoice:
      return "CreateVoice";
    case AudioEventKind::DestroyVoice:
      return "DestroyVoice";
    case AudioEventKind::Clip:
      return "Clip";
    case AudioEventKind::Play:
      return "Play";
    case AudioEventKind::Stop:
      return "Stop";
    case AudioEventKind::Ended:
      return "Ended";
    case AudioEventKind::OneShot:
      return "OneShot";
    case AudioEventKind::Volume:
      return "Volume";
    case AudioEventKind::Loop:
      return "Loop";
    case AudioEventKind::Master:
      return "Master";
  }
  return "?";
}

std::string Describe(const AudioEvent& e) {
  std::string line = Format("{0} {1} voice={2} clip={3} volume={4}", e.time,
                            AudioEventKindName(e.kind), e.voice, e.clip, e.volume);
  if (e.kind == AudioEventKind::OneShot) line += Format(" scale={0}", e.scale);
  if (e.loop) line += " loop";
  return line;
}

// A mark is a value of the running count recorded_, which also counts events that have dropped
// out. With 10 recorded and 4 kept, first is 6: mark 8 skips 2 and returns the last two, while
// mark 3 returns all four.
std::vector<AudioEvent> RecordingAudioDevice::EventsSince(std::uint64_t mark) const {
  std::uint64_t first = recorded_ - events_.size();  // the number of the oldest event kept
  std::size_t skip = mark > first ? static_cast<std::size_t>(mark - first) : 0;
  if (skip >= events_.size()) return {};
  return {events_.begin() + static_cast<std::ptrdiff_t>(skip), events_.end()};
}

std::vector<AudioEvent> RecordingAudioDevice::EventsOf(AudioEventKind kind, VoiceId voice) const {
  std::vector<AudioEvent> out;
  for (const AudioEvent& e : events_) {
    if (e.kind == kind && (voice == kNoVoice || e.voice == voice)) out.push_back(e);
  }
  return out;
}

int RecordingAudioDevice::Count(AudioEventKind kind, const std::string& clipName) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.kind == kind && (clipName.empty() || e.clip == clipName);
  }));
}

std::string RecordingAudioDevice::Transcript() const {
  std::string out;
  for (const AudioEvent& e : events_) out += Describe(e) + "\n";
  return out;
}

void RecordingAudioDevice::Record(AudioEventKind kind, VoiceId voice, const Voice* state,
                                  double time, const std::string& clip, float scale) {
  // Must come before the size test, which with a size of 0 would hold for an empty record and pop
  // from it.
  if (recordSize_ == 0) return;
  if (events_.size() >= recordSize_) {
    if (!warnedFull_) {
      Log::Warning(
          Format("Audio: the record keeps the last {0} events; older ones give way.", recordSize_));
    }
    warnedFull_ = true;
    events_.pop_front();
  }
  ++recorded_;
  AudioEvent e;
  e.time = time;
  e.kind = kind;
  e.voice = voice;
  e.clip = clip;
  e.volume = state ? state->volume * scale : MasterVolume();
  e.scale = scale;
  e.loop = state && state->loop;
  events_.push_back(std::move(e));
}

// The playing flag alone is not enough, since it stays set after the end until OnUpdate clears it.
// A clip of 1.5 s started at 2.0 sounds at 3.4 but no longer at 3.5, the same boundary OnUpdate
// uses.
bool RecordingAudioDevice::Sounding(const Track& track, const Voice& state) const {
  double length = ClipLength(state.clip);
  if (!track.playing || length <= 0) return false;
  return state.loop || Now() < track.start + length;
}

void RecordingAudioDevice::OnCreateVoice(VoiceId voice) {
  tracks_[voice] = Track{};
  Record(AudioEventKind::CreateVoice, voice, FindVoice(voice), Now(), "");
}

// The voice must still be known to FindVoice, as the result is used unchecked. A playing clip gets
// no Stop event here, and the voice's one-shots go too, so ActiveOneShots stops counting them.
void RecordingAudioDevice::OnDestroyVoice(VoiceId voice) {
  const Voice* state = FindVoice(voice);
  Record(AudioEventKind::DestroyVoice, voice, state, Now(), state->clip ? state->clip->Name() : "");
  tracks_.erase(voice);
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [&](const OneShot& s) { return s.voice == voice; }),
                  oneShots_.end());
}

void RecordingAudioDevice::OnSetClip(VoiceId voice, const Voice& state,
                                     const std::shared_ptr<const AudioClip>& clip) {
  Track& track = tracks_[voice];
  // Here state.clip is the outgoing clip and the argument the new one. The test has to run before
  // the flag is cleared, or the Stop would be lost.
  if (Sounding(track, state)) {
    Record(AudioEventKind::Stop, voice, &state, Now(), state.clip->Name());
  }
  track.playing = false;
  Record(AudioEventKind::Clip, voice, &state, Now(), clip ? clip->Name() : "");
}

void RecordingAudioDevice::OnPlay(VoiceId voice, const Voice& state) {
  Track& track = tracks_[voice];
  track.playing = true;
  track.start = Now();
  Record(AudioEventKind::Play, voice, &state, Now(), state.clip->Name());
}

// Stopping a clip that has already run out records nothing. Clearing the flag also keeps OnUpdate
// from reporting an Ended for it later.
void RecordingAudioDevice::OnStop(VoiceId voice, const Voice& state) {
  Track& track = tracks_[voice];
  if (Sounding(track, state)) {
    Record(AudioEventKind::Stop, voice, &state, Now(), state.clip->Name());
  }
  track.playing = false;
}

bool RecordingAudioDevice::OnIsPlaying(VoiceId voice, const Voice& state) const {
  auto it = tracks_.find(voice);
  return it != tracks_.end() && Sounding(it->second, state);
}

void RecordingAudioDevice::OnSetVolume(VoiceId voice, const Voice& state) {
  Record(AudioEventKind::Volume, voice, &state, Now(), state.clip ? state.clip->Name() : "");
}

void RecordingAudioDevice::OnSetLoop(VoiceId voice, const Voice& state) {
  Track& track = tracks_[voice];
  double length = ClipLength(state.clip);
  // With a 2 s clip started at 1 and Now() at 8, three passes are complete, so start becomes 7 and
  // the clip ends at 9. With the old start, the end would lie at 3 and the clip would count as
  // over at once.
  if (!state.loop && track.playing && length > 0) {
    // The pass under way is allowed to finish: move the start to the beginning of that pass.
    double passes = std::floor((Now() - track.start) / length);
    if (passes > 0) track.start += passes * length;
  }
  Record(AudioEventKind::Loop, voice, &state, Now(), state.clip ? state.clip->Name() : "");
}

void RecordingAudioDevice::OnPlayOneShot(VoiceId voice, const Voice& state,
                                         const std::shared_ptr<const AudioClip>& clip,
                                         float volumeScale) {
  double length = clip->LengthSeconds();
  // Only the end time is kept, so stopping the voice or changing its clip leaves its one-shots
  // running. An empty clip is recorded but never counts as active.
  if (length > 0) oneShots_.push_back(OneShot{voice, Now() + length});
  Record(AudioEventKind::OneShot, voice, &state, Now(), clip->Name(), volumeScale);
}

void RecordingAudioDevice::OnSetMasterVolume(float /*volume*/) {
  Record(AudioEventKind::Master, kNoVoice, nullptr, Now(), "");
}

void RecordingAudioDevice::OnUpdate(double /*previousTime*/) {
  // Clips that reached their end since the last update, reported in the order they ended.
  struct Ending {
    double time;
    VoiceId voice;
  };
  // Collected first and sorted afterwards because tracks_ has no fixed order; equal times fall
  // back to the voice id, which keeps the record repeatable.
  std::vector<Ending> endings;
  for (auto& [voice, track] : tracks_) {
    const Voice* state = FindVoice(voice);
    if (!track.playing || !state) continue;
    double length = ClipLength(state->clip);
    if (length <= 0) {
      track.playing = false;
    } else if (!state->loop && Now() >= track.start + length) {
      track.playing = false;
      // The exact end, which may lie before Now(): a 0.4 s clip started at 0 and updated at 0.5 is
      // reported at 0.4.
      endings.push_back(Ending{track.start + length, voice});
    }
  }
  std::sort(endings.begin(), endings.end(), [](const Ending& a, const Ending& b) {
    return a.time != b.time ? a.time < b.time : a.voice < b.voice;
  });
  for (const Ending& e : endings) {
    const Voice* state = FindVoice(e.voice);
    Record(AudioEventKind::Ended, e.voice, state, e.time, state->clip->Name());
  }
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [&](const OneShot& s) { return s.end <= Now(); }),
                  oneShots_.end());
}

double RecordingAudioDevice::PlaybackPosition(VoiceId voice) const {
  const Voice* state = FindVoice(voice);
  auto it = tracks_.find(voice);
  if (!state || it == tracks_.end() || !Sounding(it->second, *state)) return 0;
  double elapsed = Now() - it->second.start;
  // Sounding has ruled out a zero length, so fmod is defined: 7 s into a looping 2 s clip gives 1.
  // Without a loop, elapsed is already below the length.
  return state->loop ? std::fmod(elapsed, state->clip->LengthSeconds()) : elapsed;
}

int RecordingAudioDevice::ActiveOneShots(VoiceId voice) const {
  return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(), [&](const OneShot& s) {
    return (voice == kNoVoice || s.voice == voice) && s.end > Now();
  }));
}

}  // namespace engine
