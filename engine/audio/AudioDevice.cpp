// The device rules every output shares: argument checks, clamping and the record of each voice.
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace engine {

namespace {
// Keeps the record of each voice and passes calls on to the device's hooks once they are checked.
// Setters look up the voice, clamp the value, drop a call that changes nothing and only then reach
// the hook, while Play and Stop are passed on even when repeated. Volume and loop are stored
// before their hook runs, the clip after it.
std::atomic<std::uint64_t> nextDeviceSerial{1};
}  // namespace

AudioDevice::AudioDevice() : serial_(nextDeviceSerial.fetch_add(1, std::memory_order_relaxed)) {}

float ClampVolume(float volume) {
  // NaN differs from itself. std::clamp would let it through, as both of its comparisons come out
  // false.
  if (!(volume == volume)) return 0;  // NaN
  return std::clamp(volume, 0.0f, 1.0f);
}

const AudioDevice::Voice* AudioDevice::FindVoice(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

VoiceId AudioDevice::CreateVoice() {
  // Ids count up from 1, which leaves 0 for kNoVoice, and destroying a voice does not free its id
  // for reuse. The record is added before the hook, so the hook can look it up.
  VoiceId id = nextVoice_++;
  voices_.emplace(id, Voice{});
  OnCreateVoice(id);
  return id;
}

void AudioDevice::DestroyVoice(VoiceId voice) {
  if (!FindVoice(voice)) return;
  // The hook runs first, while the voice's record still exists.
  OnDestroyVoice(voice);
  voices_.erase(voice);
}

void AudioDevice::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.clip == clip) return;
  // The hook needs the old clip in the record and the new one as argument, so the record changes
  // last.
  OnSetClip(voice, it->second, clip);
  it->second.clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioDevice::Clip(VoiceId voice) const {
  const Voice* v = FindVoice(voice);
  return v ? v->clip : nullptr;
}

void AudioDevice::Play(VoiceId voice) {
  const Voice* v = FindVoice(voice);
  if (!v || !v->clip) return;
  OnPlay(voice, *v);
}

void AudioDevice::Stop(VoiceId voice) {
  const Voice* v = FindVoice(voice);
  if (!v) return;
  OnStop(voice, *v);
}

bool AudioDevice::IsPlaying(VoiceId voice) const {
  const Voice* v = FindVoice(voice);
  return v && v->clip && OnIsPlaying(voice, *v);
}

void AudioDevice::SetVolume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  // Clamped before the comparison: 1.5 on a voice already at 1 counts as no change.
  volume = ClampVolume(volume);
  if (it == voices_.end() || it->second.volume == volume) return;
  it->second.volume = volume;
  OnSetVolume(voice, it->second);
}

float AudioDevice::Volume(VoiceId voice) const {
  const Voice* v = FindVoice(voice);
  return v ? v->volume : 0.0f;
}

void AudioDevice::SetLoop(VoiceId voice, bool loop) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.loop == loop) return;
  it->second.loop = loop;
  OnSetLoop(voice, it->second);
}

bool AudioDevice::Loop(VoiceId voice) const {
  const Voice* v = FindVoice(voice);
  return v && v->loop;
}

void AudioDevice::PlayOneShot(VoiceId voice, std::shared_ptr<const AudioClip> clip,
                              float volumeScale) {
  const Voice* v = FindVoice(voice);
  if (!v || !clip) return;
  OnPlayOneShot(voice, *v, clip, ClampVolume(volumeScale));
}

void AudioDevice::SetMasterVolume(float volume) {
  volume = ClampVolume(volume);
  if (volume == masterVolume_) return;
  masterVolume_ = volume;
  OnSetMasterVolume(volume);
}

double AudioDevice::SecondsUntilUpdateNeeded() const {
  return std::numeric_limits<double>::infinity();
}

void AudioDevice::Update(double realTimeSeconds) {
  double previous = now_;
  // With now_ at 5, a time of 4 leaves it at 5; the hook still runs and sees no time passed.
  if (realTimeSeconds > now_) now_ = realTimeSeconds;  // also skips NaN
  OnUpdate(previous);
}

}  // namespace engine
