// Cost of one scheduler Tick: N routines each waiting a frame, waiting various seconds, or all
// waiting far in the future (which should cost next to nothing whatever N is).
#include <benchmark/benchmark.h>

#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace {

using engine::Routine;

Routine EveryFrame(long* steps) {
  for (;;) {
    ++*steps;
    co_await engine::NextFrame();
  }
}

Routine EverySeconds(float seconds, long* steps) {
  for (;;) {
    ++*steps;
    co_await engine::WaitForSeconds(seconds);
  }
}

template <class Make>
void RunTicks(benchmark::State& state, Make make) {
  engine::Time::Reset();
  engine::RoutineScheduler sched;
  long steps = 0;
  const int n = static_cast<int>(state.range(0));
  int owner = 0;
  for (int i = 0; i < n; ++i) sched.Start(&owner, make(i, &steps));
  steps = 0;
  for (auto _ : state) {
    engine::Time::BeginFrame(1.0f / 60);
    sched.Tick();
  }
  state.counters["resumes/tick"] =
      benchmark::Counter(static_cast<double>(steps) / static_cast<double>(state.iterations()));
  engine::Time::Reset();
}

void BM_TickNextFrame(benchmark::State& state) {
  RunTicks(state, [](int, long* steps) { return EveryFrame(steps); });
}

void BM_TickVariousSeconds(benchmark::State& state) {
  // Waits from 0.05 s to 0.41 s: a few routines are due in each frame.
  RunTicks(state, [](int i, long* steps) { return EverySeconds(0.05f + 0.01f * (i % 37), steps); });
}

void BM_TickNoneDue(benchmark::State& state) {
  RunTicks(state, [](int, long* steps) { return EverySeconds(1e9f, steps); });
}

BENCHMARK(BM_TickNextFrame)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_TickVariousSeconds)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_TickNoneDue)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
