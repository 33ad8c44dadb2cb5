// The OpenAL output: one source per voice, a shared pool of sources for one-shots, one buffer per
// short clip kept while the clip lives, and long clips streamed: decoded half a second at a time
// into a few buffers queued on the voice's source, topped up by the updates. Every source
// plays flat (no distance, no panning of stereo).
#include "engine/audio/detail/OpenALAudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/audio/detail/OutputLimiter.h"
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
  // Mixing for a stream: what limits the mix, touched only by the stream's thread once started.
  // The device's destructor stops the stream before anything else goes.
  std::optional<OutputLimiter> limiter;
  std::unique_ptr<AudioStream> stream;

  // The stream's thread: OpenAL's loopback mix takes the device's lock, as its own output's
  // thread does, so the main thread's calls stay safe meanwhile.
  static void PullMix(void* user, float* interleaved, int frames) {
    State& s = *static_cast<State*>(user);
    s.renderSamples(s.device, interleaved, frames);
    s.limiter->Process(interleaved, frames);
  }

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

  // A voice playing a long clip: the clip is read as it plays, into buffers of the voice's own.
  struct Stream {
    std::unique_ptr<AudioClipReader> reader;  // null while the voice plays no stream
    std::vector<ALuint> buffers;              // made on the voice's first stream, kept
    std::vector<ALuint> free;
    struct Queued {
      ALuint buffer;
      std::uint64_t pass;
      std::size_t frames;
    };
    std::deque<Queued> queued;  // in play order
    std::uint64_t pass = 0;     // of the reader's position
    // No pass after this one is heard: set when looping is turned off during a pass.
    std::uint64_t lastPass = std::numeric_limits<std::uint64_t>::max();
    bool exhausted = false;  // nothing more is to be read

    // Whether reading on would give more to hear.
    bool MoreToRead(const Voice& state) const {
      if (!reader || exhausted) return false;
      return !reader->AtEnd() || (state.loop && pass < lastPass);
    }
  };
  std::unordered_map<VoiceId, Stream> streams;
  std::vector<std::int16_t> scratch;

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
        // Decoded into a scratch copy that goes once OpenAL has the data, unless the clip
        // already holds its samples.
        std::vector<std::int16_t> decoded;
        const std::vector<std::int16_t>* samples = &decoded;
        if (clip->decoded()) {
          samples = &clip->Samples();
        } else {
          decoded.resize(clip->FrameCount() * static_cast<std::size_t>(clip->Channels()));
          AudioClipReader(clip).Read(decoded.data(), clip->FrameCount());
        }
        alBufferData(entry.buffer, FormatOf(*clip), samples->data(),
                     static_cast<ALsizei>(samples->size() * sizeof(std::int16_t)),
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

  static ALenum FormatOf(const AudioClip& clip) {
    return clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  }

  static std::size_t ChunkFrames(const AudioClip& clip) {
    return static_cast<std::size_t>(clip.SampleRate()) / 2;
  }
  // Longer clips stream; shorter ones fit the stream's queue anyway and are worth keeping.
  static bool Streams(const AudioClip& clip) {
    return clip.FrameCount() > ChunkFrames(clip) * kStreamBuffers;
  }

  // Stops what the voice's source plays, static or streamed, and forgets the stream.
  void Halt(VoiceId voice, ALuint source) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);  // also takes every queued buffer off a stopped source
    auto it = streams.find(voice);
    if (it == streams.end()) return;
    Stream& s = it->second;
    s.reader.reset();
    s.queued.clear();
    s.free = s.buffers;
    s.pass = 0;
    s.lastPass = std::numeric_limits<std::uint64_t>::max();
    s.exhausted = false;
  }

  // Starts streaming the voice's clip from its beginning; false when OpenAL has no buffers.
  bool StartStream(VoiceId voice, ALuint source, const Voice& state) {
    Stream& s = streams[voice];
    if (s.buffers.empty()) {
      alGetError();
      ALuint made[kStreamBuffers] = {};
      alGenBuffers(kStreamBuffers, made);
      if (alGetError() != AL_NO_ERROR) {
        if (!warnedBuffer) {
          Log::Warning(
              Format("Audio: OpenAL has no buffers to stream the sound '{0}'; it stays "
                     "silent.",
                     state.clip->Name()));
        }
        warnedBuffer = true;
        return false;
      }
      s.buffers.assign(made, made + kStreamBuffers);
      s.free = s.buffers;
    }
    s.reader = std::make_unique<AudioClipReader>(state.clip);
    // Half the queue now, so that the frame that starts the sound decodes little; the rest
    // follows at the next update.
    Fill(s, source, state, kStreamBuffers / 2);
    return true;
  }

  // Decodes and queues up to `chunks` more chunks, wrapping around to the start while looping.
  void Fill(Stream& s, ALuint source, const Voice& state, int chunks) {
    const AudioClip& clip = s.reader->clip();
    std::size_t frames = ChunkFrames(clip);
    scratch.resize(frames * static_cast<std::size_t>(clip.Channels()));
    for (; chunks > 0 && !s.free.empty(); --chunks) {
      if (!s.MoreToRead(state)) {
        s.exhausted = true;
        break;
      }
      if (s.reader->AtEnd()) {
        s.reader->Rewind();
        ++s.pass;
      }
      std::size_t got = s.reader->Read(scratch.data(), frames);
      ALuint buffer = s.free.back();
      s.free.pop_back();
      alBufferData(buffer, FormatOf(clip), scratch.data(),
                   static_cast<ALsizei>(got * static_cast<std::size_t>(clip.Channels()) *
                                        sizeof(std::int16_t)),
                   clip.SampleRate());
      alSourceQueueBuffers(source, 1, &buffer);
      s.queued.push_back({buffer, s.pass, got});
    }
  }

  // Takes back what the source has played, tops the queue up, and restarts a source that ran dry
  // between two updates (a long frame) where it stopped.
  void UpdateStream(VoiceId voice, Stream& s, const Voice& state) {
    ALuint source = VoiceSource(voice);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !s.queued.empty(); --processed) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source, 1, &buffer);
      s.free.push_back(buffer);
      s.queued.pop_front();
    }
    // Looping was turned off during a pass, and that pass has now been heard to its end.
    bool passOver = !s.queued.empty() && s.queued.front().pass > s.lastPass;
    if (!passOver) Fill(s, source, state, kStreamBuffers);
    if (passOver || s.queued.empty()) {
      Halt(voice, source);
      return;
    }
    if (!Sounding(source)) alSourcePlay(source);
  }

  // Seconds until the stream wants its next update: when half its queue is left to play, at once
  // when its source ran dry; never when it has nothing more to read.
  double SecondsUntilRefill(VoiceId voice, const Stream& s, const Voice& state) const {
    if (!s.MoreToRead(state)) return std::numeric_limits<double>::infinity();
    ALuint source = VoiceSource(voice);
    if (!Sounding(source)) return 0;
    ALint offset = 0;  // frames played since the start of the queue, as it is now
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    std::size_t queuedFrames = 0;
    for (const Stream::Queued& q : s.queued) queuedFrames += q.frames;
    const AudioClip& clip = s.reader->clip();
    double left =
        static_cast<double>(
            queuedFrames -
            std::min<std::size_t>(queuedFrames, static_cast<std::size_t>(std::max(offset, 0)))) /
        clip.SampleRate();
    double queueSeconds =
        static_cast<double>(ChunkFrames(clip) * kStreamBuffers) / clip.SampleRate();
    return std::max(0.0, left - queueSeconds / 2);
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

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::OpenOnStream(
    std::unique_ptr<AudioStream> stream, std::string* error) {
  std::unique_ptr<OpenALAudioDevice> device = OpenLoopback(stream->SampleRate(), error);
  if (!device) return nullptr;
  State& s = *device->state_;
  s.limiter.emplace(s.sampleRate);
  s.stream = std::move(stream);
  s.stream->Start(&State::PullMix, &s);
  return device;
}

OpenALAudioDevice::~OpenALAudioDevice() {
  State& s = *state_;
  s.stream.reset();
  s.MakeCurrent();
  for (auto& [voice, source] : s.voiceSources) {
    if (source) alDeleteSources(1, &source);
  }
  for (State::OneShot& shot : s.pool) alDeleteSources(1, &shot.source);
  for (auto& [voice, stream] : s.streams) {
    if (!stream.buffers.empty()) {
      alDeleteBuffers(static_cast<ALsizei>(stream.buffers.size()), stream.buffers.data());
    }
  }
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
  if (!state_->loopback || state_->stream || frames <= 0 || !out) return false;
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
  if (auto it = s.streams.find(voice); it != s.streams.end()) {
    // The source is gone, so none of them is queued any more.
    if (!it->second.buffers.empty()) {
      alDeleteBuffers(static_cast<ALsizei>(it->second.buffers.size()), it->second.buffers.data());
    }
    s.streams.erase(it);
  }
  for (State::OneShot& shot : s.pool) {
    if (shot.voice == voice) s.Free(shot);
  }
}

void OpenALAudioDevice::OnSetClip(VoiceId voice, const Voice& /*state*/,
                                  const std::shared_ptr<const AudioClip>& /*clip*/) {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  if (source) state_->Halt(voice, source);
}

void OpenALAudioDevice::OnPlay(VoiceId voice, const Voice& state) {
  State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (!source) return;
  s.Halt(voice, source);
  alSourcef(source, AL_GAIN, state.volume);
  if (State::Streams(*state.clip)) {
    // The loop is the stream's to make: it goes back to the start as it reads.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (s.StartStream(voice, source, state)) alSourcePlay(source);
    return;
  }
  ALuint buffer = s.BufferFor(state.clip);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  if (!buffer) return;
  alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
}

void OpenALAudioDevice::OnStop(VoiceId voice, const Voice& /*state*/) {
  state_->MakeCurrent();
  ALuint source = state_->VoiceSource(voice);
  if (source) state_->Halt(voice, source);
}

bool OpenALAudioDevice::OnIsPlaying(VoiceId voice, const Voice& state) const {
  const State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (!source) return false;
  if (State::Sounding(source)) return true;
  // A stream whose source ran dry before the update could top it up still plays.
  auto it = s.streams.find(voice);
  return it != s.streams.end() && it->second.MoreToRead(state);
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
  State& s = *state_;
  s.MakeCurrent();
  ALuint source = s.VoiceSource(voice);
  if (!source) return;
  auto it = s.streams.find(voice);
  if (it == s.streams.end() || !it->second.reader) {
    // OpenAL lets the pass under way finish when looping is turned off, as the device rules say.
    alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
    return;
  }
  State::Stream& stream = it->second;
  if (state.loop) {
    stream.lastPass = std::numeric_limits<std::uint64_t>::max();
    stream.exhausted = false;
  } else {
    // The pass heard now is the last. The queue may already hold the start of the next one:
    // the update ends the sound when that comes up (within a frame of the pass's end).
    stream.lastPass = stream.queued.empty() ? stream.pass : stream.queued.front().pass;
    if (stream.pass > stream.lastPass) stream.exhausted = true;
  }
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

double OpenALAudioDevice::SecondsUntilUpdateNeeded() const {
  const State& s = *state_;
  s.MakeCurrent();
  double wait = std::numeric_limits<double>::infinity();
  for (const auto& [voice, stream] : s.streams) {
    const Voice* state = FindVoice(voice);
    if (stream.reader && state) wait = std::min(wait, s.SecondsUntilRefill(voice, stream, *state));
  }
  return wait;
}

void OpenALAudioDevice::OnUpdate(double /*previousTime*/) {
  State& s = *state_;
  s.MakeCurrent();
  for (auto& [voice, stream] : s.streams) {
    const Voice* state = FindVoice(voice);
    if (stream.reader && state) s.UpdateStream(voice, stream, *state);
  }
  s.ReclaimOneShots();
  s.ReleaseUnusedBuffers();
}

}  // namespace engine
