// Plays many games headless in one process, as the built-in player does, and prints the resident
// memory every so many games: memory that grows with the games played is a leak.
//
//   bench_soak [--games N] [--every K] [--table T] [--players P] [--seed S]
//
// The content pack is the build's, or $PAIRS_CONTENT_DIR. Lines go to stdout:
//   games 500: rss 71.2 MB, peak 72.0 MB, 41.3 s
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/Autoplay.h"
#include "app/Options.h"
#include "app/SystemSetup.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace {

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"), or -1.
double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  return -1;
}

bool IntArg(int& i, int argc, char** argv, const char* name, long& out) {
  if (std::strcmp(argv[i], name) != 0) return false;
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s needs a number\n", name);
    std::exit(2);
  }
  char* end = nullptr;
  out = std::strtol(argv[++i], &end, 10);
  if (*end != '\0' || out < 0) {
    std::fprintf(stderr, "%s needs a whole number of at least 0, not '%s'\n", name, argv[i]);
    std::exit(2);
  }
  return true;
}

// Frames one game may take before the run counts as stuck (an hour at 60 frames a second).
constexpr long kFramesPerGameLimit = 60L * 60 * 60;

}  // namespace

int main(int argc, char** argv) {
  long games = 10000, every = 500, table = -1, players = 0, seed = 7;
  for (int i = 1; i < argc; ++i) {
    if (IntArg(i, argc, argv, "--games", games) || IntArg(i, argc, argv, "--every", every) ||
        IntArg(i, argc, argv, "--table", table) || IntArg(i, argc, argv, "--players", players) ||
        IntArg(i, argc, argv, "--seed", seed))
      continue;
    std::fprintf(stderr, "usage: %s [--games N] [--every K] [--table T] [--players P] [--seed S]\n",
                 argv[0]);
    return 2;
  }
  if (every <= 0) every = 500;
  // The game lines of the built-in player are the only output besides the memory lines.
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  const char* content = std::getenv("PAIRS_CONTENT_DIR");
  engine::Engine::Options eo;
  eo.contentDir = content && *content ? content : PAIRS_CONTENT_DIR_OF_BUILD;
  eo.seed = static_cast<std::uint32_t>(seed);
  eo.buildList = BuildList();
  engine::Engine engine(eo);
  ProgramOptions po;
  po.headless = true;
  po.autoplay = true;
  if (!SetUpSystem(engine, po)) return 1;
  engine::HeadlessBackend backend(engine);
  Autoplayer player(Autoplayer::Choice{static_cast<int>(players), static_cast<int>(table),
                                       static_cast<int>(games)});
  backend.SetInputSource([&](engine::InputFrame& in) { player.Act(engine.world(), in); });

  const auto start = std::chrono::steady_clock::now();
  std::printf("games 0: rss %.1f MB, peak %.1f MB\n", StatusMegabytes("VmRSS"),
              StatusMegabytes("VmHWM"));
  std::fflush(stdout);
  long framesThisGame = 0, reported = 0;
  while (!player.finished()) {
    const int before = player.gamesPlayed();
    backend.Step();
    framesThisGame = player.gamesPlayed() == before ? framesThisGame + 1 : 0;
    if (framesThisGame > kFramesPerGameLimit) {
      std::fprintf(stderr, "game %d did not end in %ld frames\n", before + 1, kFramesPerGameLimit);
      return 1;
    }
    const long played = player.gamesPlayed();
    if (played != reported && (played % every == 0 || player.finished())) {
      reported = played;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("games %ld: rss %.1f MB, peak %.1f MB, %.1f s\n", played,
                  StatusMegabytes("VmRSS"), StatusMegabytes("VmHWM"), seconds);
      std::fflush(stdout);
    }
  }
  return 0;
}
