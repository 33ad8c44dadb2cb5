// The OpenAL output: one source per voice, a shared pool of sources for one-shots, one buffer per
// clip kept while the clip lives. Every source plays flat (no distance, no panning of stereo).
#include "engine/audio/detail/OpenALAudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "engine/core/Log.h"

// Extension names and values, for OpenAL headers that do not declare them (the values are fixed by
// the extensions; whether they work is asked at run time). The browser's OpenAL headers also lack
// the calling-convention macro.
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
#ifndef AL_SOFT_direct_channels
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#endif
#ifndef ALC_SOFT_loopback
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
typedef ALCdevice*(ALC_APIENTRY* LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean(ALC_APIENTRY* LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum,
                                                                   ALCenum);
typedef void(ALC_APIENTRY* LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif
#ifndef ALC_HRTF_SOFT
#define ALC_HRTF_SOFT 0x1992
#endif
#ifndef ALC_OUTPUT_LIMITER_SOFT
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#endif

namespace engine {

struct OpenALAudioDevice::State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  int sampleRate = 0;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  bool directChannels = false;

  std::unordered_map<VoiceId, ALuint> voiceSources;  // 0: the voice could get no source

  struct ClipBuffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;  // 0: OpenAL refused the data; not asked again
  };
  std::unordered_map<std::uint64_t, ClipBuffer> buffers;  // by clip serial

  struct OneShot {
    ALuint source = 0;
    VoiceId voice = kNoVoice;  // kNoVoice: free
    float scale = 1;
    std::uint64_t order = 0;
    std::shared_ptr<const AudioClip> clip;  // keeps the buffer's clip alive while it sounds
  };
  std::vector<OneShot> pool;
  std::uint64_t oneShotOrder = 0;

  bool warnedSource = false, warnedBuffer = false;

  void MakeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  ALuint NewSource() {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      if (!warnedSource) Log::Warning("Audio: OpenAL has no more sound sources; a sound is lost.");
      warnedSource = true;
      return 0;
    }
    // Sounds of this engine have no place in space: heard as they are, at the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    if (directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    return source;
  }

  // The clip's buffer, made on first use; 0 for a clip that cannot play (empty or refused).
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers.find(clip->Serial());
    if (it != buffers.end()) return it->second.buffer;
    ClipBuffer entry;
    entry.clip = clip;
    if (clip->FrameCount() > 0) {
      alGetError();
      alGenBuffers(1, &entry.buffer);
      if (alGetError() == AL_NO_ERROR) {
        ALenum format = clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        const auto& samples = clip->Samples();
        alBufferData(entry.buffer, format, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)),
                     clip->SampleRate());
        if (alGetError() != AL_NO_ERROR) {
          alDeleteBuffers(1, &entry.buffer);
          entry.buffer = 0;
        }
      } else {
        entry.buffer = 0;
      }
      if (entry.buffer == 0) {
        if (!warnedBuffer) {
          Log::Warning(
              Format("Audio: OpenAL refused the sound '{0}'; it stays silent.", clip->Name()));
        }
        warnedBuffer = true;
      }
    }
    buffers.emplace(clip->Serial(), entry);
    return entry.buffer;
  }

  static bool Sounding(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  void Free(OneShot& shot) {
    alSourceStop(shot.source);
    alSourcei(shot.source, AL_BUFFER, 0);
    shot.voice = kNoVoice;
    shot.clip.reset();
  }

  void ReclaimOneShots() {
    for (OneShot& shot : pool) {
      if (shot.voice != kNoVoice && !Sounding(shot.source)) Free(shot);
    }
  }

  // Buffers of clips nobody holds any more. None of them is attached to a source: voices hold
  // their current clip and sounding one-shots theirs.
  void ReleaseUnusedBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
      if (it->second.clip.expired()) {
        if (it->second.buffer) alDeleteBuffers(1, &it->second.buffer);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
  }

  ALuint VoiceSource(VoiceId voice) const {
    auto it = voiceSources.find(voice);
    return it == voiceSources.end() ? 0 : it->second;
  }
};

namespace {

// Makes the context and sets the flat listener; takes ownership of `device` (closed on failure).
bool StartContext(ALCdevice* device, const ALCint* attributes, ALCcontext** context,
                  std::string* error) {
  *context = alcCreateContext(device, attributes);
  if (!*context || !alcMakeContextCurrent(*context)) {
    if (error) {
      *error = Format("OpenAL could not start a context (ALC error {0})", alcGetError(device));
    }
    if (*context) alcDestroyContext(*context);
    alcCloseDevice(device);
    return false;
  }
  alDistanceModel(AL_NONE);
  alListenerf(AL_GAIN, 1.0f);
  return true;
}

}  // namespace

OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<State> state) : state_(std::move(state)) {
  state_->MakeCurrent();
  state_->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
}

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::Open(std::string* error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    if (error) *error = "OpenAL found no sound output device";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  if (!StartContext(device, nullptr, &state->context, error)) return nullptr;
  state->device = device;
  ALCint rate = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
  state->sampleRate = rate;
  return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(state)));
}

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::OpenLoopback(int sampleRate,
                                                                   std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return nullptr;
  };
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
    return fail("the OpenAL library has no loopback device (ALC_SOFT_loopback)");
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !render) return fail("the OpenAL loopback functions are missing");
  ALCdevice* device = open(nullptr);
  if (!device) return fail("OpenAL could not open a loopback device");
  if (sampleRate < AudioClip::kMinSampleRate || sampleRate > AudioClip::kMaxSampleRate ||
      supported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
    alcCloseDevice(device);
    return fail(Format("OpenAL cannot mix stereo float at {0} Hz", sampleRate));
  }
  // A plain mix: no head-related filtering and no limiter, so sums and gains stay linear.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               sampleRate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               0};
  auto state = std::make_unique<State>();
  if (!StartContext(device, attributes, &state->context, error)) return nullptr;
  state->device = device;
  state->loopback = true;
  state->sampleRate = sampleRate;
  state->renderSamples = render;
  return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(state)));
}

OpenALAudioDevice::~OpenALAudioDevice() {
  State& s = *state_;
  s.MakeCurrent();
  for (auto& [voice, source] : s.voiceSources) {
    if (source) alDeleteSources(1, &source);
  }
  for (State::OneShot& shot : s.pool) alDeleteSources(1, &shot.source);
  for (auto& [serial, entry] : s.buffers) {
    if (entry.buffer) alDeleteBuffers(1, &entry.buffer);
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
}

bool OpenALAudioDevice::IsLoopback() const { return state_->loopback; }

int OpenALAudioDevice::SampleRate() const { return state_->sampleRate; }

bool OpenALAudioDevice::Render(float* out, int frames) {
  if (!state_->loopback || frames <= 0 || !out) return false;
  state_->MakeCurrent();
  state_->renderSamples(state_->device, out, frames);
  return true;
}

std::vector<float> OpenALAudioDevice::Render(int frames) {
  std::vector<float> out(frames > 0 ? static_cast<std::size_t>(frames) * 2 : 0);
  if (!Render(out.data(), frames)) out.clear();
  return out;
}

int OpenALAudioDevice::OneShotsPlaying() const {
  state_->MakeCurrent();
  return static_cast<int>(
      std::count_if(state_->pool.begin(), state_->pool.end(), [](const State::OneShot& shot) {
        return shot.voice != kNoVoice && State::Sounding(shot.source);
      }));
}

std::size_t OpenALAudioDevice::CachedBuffers() const { return state_->buffers.size(); }

void OpenALAudioDevice::OnCreateVoice(VoiceId voice) {
  state_->MakeCurrent();
  state_->voiceSources[voice] = state_->NewSource();
}

void OpenALAudioDevice::OnDestroyVoice(VoiceId voice) {
  State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (source) alDeleteSources(1, &source);
  s.voiceSources.erase(voice);
  for (State::OneShot& shot : s.pool) {
    if (shot.voice == voice) s.Free(shot);
  }
}

void OpenALAudioDevice::OnSetClip(VoiceId voice, const Voice& /*state*/,
                                  const std::shared_ptr<const AudioClip>& /*clip*/) {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  if (!source) return;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
}

void OpenALAudioDevice::OnPlay(VoiceId voice, const Voice& state) {
  State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (!source) return;
  alSourceStop(source);
  ALuint buffer = s.BufferFor(state.clip);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  if (!buffer) return;
  alSourcef(source, AL_GAIN, state.volume);
  alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
}

void OpenALAudioDevice::OnStop(VoiceId voice, const Voice& /*state*/) {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  if (source) alSourceStop(source);
}

bool OpenALAudioDevice::OnIsPlaying(VoiceId voice, const Voice& /*state*/) const {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  return source && State::Sounding(source);
}

void OpenALAudioDevice::OnSetVolume(VoiceId voice, const Voice& state) {
  State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (source) alSourcef(source, AL_GAIN, state.volume);
  for (State::OneShot& shot : s.pool) {
    if (shot.voice == voice) alSourcef(shot.source, AL_GAIN, state.volume * shot.scale);
  }
}

void OpenALAudioDevice::OnSetLoop(VoiceId voice, const Voice& state) {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  // OpenAL lets the pass under way finish when looping is turned off, as the device rules say.
  if (source) alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
}

void OpenALAudioDevice::OnPlayOneShot(VoiceId voice, const Voice& state,
                                      const std::shared_ptr<const AudioClip>& clip,
                                      float volumeScale) {
  State& s = *state_;
  s.MakeCurrent();
  ALuint buffer = s.BufferFor(clip);
  if (!buffer) return;
  s.ReclaimOneShots();
  State::OneShot* slot = nullptr;
  for (State::OneShot& shot : s.pool) {
    if (shot.voice == kNoVoice) {
      slot = &shot;
      break;
    }
  }
  if (!slot && s.pool.size() < static_cast<std::size_t>(kMaxOneShotSources)) {
    ALuint source = s.NewSource();
    if (source) {
      s.pool.push_back(State::OneShot{});
      slot = &s.pool.back();
      slot->source = source;
    }
  }
  if (!slot && !s.pool.empty()) {
    slot = &*std::min_element(
        s.pool.begin(), s.pool.end(),
        [](const State::OneShot& a, const State::OneShot& b) { return a.order < b.order; });
    s.Free(*slot);
  }
  if (!slot) return;
  slot->voice = voice;
  slot->scale = volumeScale;
  slot->order = ++s.oneShotOrder;
  slot->clip = clip;
  alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(slot->source, AL_GAIN, state.volume * volumeScale);
  alSourcei(slot->source, AL_LOOPING, AL_FALSE);
  alSourcePlay(slot->source);
}

void OpenALAudioDevice::OnSetMasterVolume(float volume) {
  state_->MakeCurrent();
  alListenerf(AL_GAIN, volume);
}

void OpenALAudioDevice::OnUpdate(double /*previousTime*/) {
  state_->MakeCurrent();
  state_->ReclaimOneShots();
  state_->ReleaseUnusedBuffers();
}

}  // namespace engine
