// Entry of the frame benchmarks: points the game screen at this build's content pack and keeps
// the console to warnings, so that the game's info lines do not drown the table of results.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
  setenv("PAIRS_CONTENT_DIR", PAIRS_CONTENT_DIR_OF_BUILD, /*overwrite=*/0);
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
