// Decoding the game's music half a second at a time, as its stream does: through our clip
// reader, and through the decoder's own 16-bit conversion of the same file. Read the two as a
// ratio within one run; the difference is the conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "third_party/stb/StbVorbisConfig.h"

namespace {

// An unset or empty PAIRS_CONTENT_DIR falls back to the folder compiled into the benchmark.
std::string MusicPath() {
  const char* dir = std::getenv("PAIRS_CONTENT_DIR");
  return std::string(dir && *dir ? dir : PAIRS_CONTENT_DIR_OF_BUILD) + "/audio/music/game.ogg";
}

// Opening the clip and sizing the buffer happen before the timed loop, so only reading and
// rewinding are measured. A clip that does not load skips the benchmark with the loader's message.
void BM_MusicThroughOurReader(benchmark::State& state) {
  std::string error;
  std::shared_ptr<engine::AudioClip> clip = engine::LoadAudioClip(MusicPath(), &error);
  if (!clip) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Half a second of frames; at 44100 Hz in stereo that is 22050 frames and a buffer of 44100
  // samples.
  const std::size_t frames = static_cast<std::size_t>(clip->SampleRate()) / 2;
  std::vector<std::int16_t> piece(frames * static_cast<std::size_t>(clip->Channels()));
  engine::AudioClipReader reader(clip);
  std::int64_t decoded = 0;
  for (auto _ : state) {
    if (reader.AtEnd()) reader.Rewind();
    // Adds what Read returns rather than the count asked for, so a short piece at the end of the
    // music does not inflate the rate.
    decoded += static_cast<std::int64_t>(reader.Read(piece.data(), frames));
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetItemsProcessed(decoded);
}
BENCHMARK(BM_MusicThroughOurReader)->Unit(benchmark::kMicrosecond);

void BM_MusicThroughTheDecodersOwnConversion(benchmark::State& state) {
  // The file is read into memory before the timing starts. The decoder works on these bytes
  // without copying them, so they must stay alive and unmoved until stb_vorbis_close. A missing
  // file leaves them empty, and the open below then fails.
  std::ifstream in(MusicPath(), std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  int error = 0;
  stb_vorbis* vorbis =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
  if (!vorbis) {
    state.SkipWithError("the music does not open");
    return;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const int frames = static_cast<int>(info.sample_rate / 2);
  std::vector<short> piece(static_cast<std::size_t>(frames * info.channels));
  std::int64_t decoded = 0;
  for (auto _ : state) {
    int got = 0;
    while (got < frames) {
      // The decoder takes the room left in shorts but returns samples per channel. In stereo, with
      // 1000 of 22050 frames done, it writes from index 2000 with room for 42100 shorts.
      int n = stb_vorbis_get_samples_short_interleaved(vorbis, info.channels,
                                                       piece.data() + got * info.channels,
                                                       (frames - got) * info.channels);
      // Nothing more to decode means the end of the music: go back to the start and leave this
      // piece short. The next pass begins there, and only the frames really decoded are counted.
      if (n <= 0) {
        stb_vorbis_seek_start(vorbis);
        break;
      }
      got += n;
    }
    decoded += got;
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetItemsProcessed(decoded);
  stb_vorbis_close(vorbis);
}
BENCHMARK(BM_MusicThroughTheDecodersOwnConversion)->Unit(benchmark::kMicrosecond);

}  // namespace
