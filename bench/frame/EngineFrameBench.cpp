// Cost of one engine frame (no system, nothing drawn) with N scene objects, each turned by a
// frame routine that wakes every frame and scaled by a tween that restarts the other way when it
// ends; against the same objects with nothing running.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

engine::Routine Spin(engine::Transform* t, float degreesPerFrame) {
  float angle = 0;
  for (;;) {
    angle += degreesPerFrame;
    t->SetLocalEulerAngles({0, 0, angle});
    co_await engine::NextFrame();
  }
}

// Starts its routine with its first frame, as the game's components do.
class Spinner final : public engine::Component {
 public:
  explicit Spinner(float speed) : speed_(speed) {}
  void OnFirstFrame() override { StartRoutine(Spin(&transform(), speed_)); }

 private:
  float speed_;
};

// Grows and shrinks for ever; the durations differ so that the restarts spread over frames.
void Breathe(engine::Transform* t, float duration, bool grow) {
  engine::TweenLocalScale(*t, grow ? 1.25f : 1.0f, duration)
      .SetEase(engine::Ease::InOutSine)
      .OnComplete([t, duration, grow] { Breathe(t, duration, !grow); });
}

struct EngineWithObjects {
  engine::Engine engine{engine::Engine::Options{}};
  engine::InputFrame noInput;

  EngineWithObjects(int count, bool animate) {
    for (int i = 0; i < count; ++i) {
      engine::SceneObject* o = engine.world().CreateObject("Object");
      o->transform().SetLocalPosition({static_cast<float>(i % 32), static_cast<float>(i / 32), 0});
      if (!animate) continue;
      o->AddComponent<Spinner>(1.0f + 0.01f * static_cast<float>(i % 50));
      Breathe(&o->transform(), 0.3f + 0.005f * static_cast<float>(i % 97), true);
    }
    // The first frame starts the routines; measured frames find everything running.
    Step();
  }
  void Step() { engine.Step(kStep, noInput); }
};

void BM_EngineFrameRoutinesAndTweens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  EngineWithObjects scene(n, true);
  for (auto _ : state) scene.Step();
  state.counters["routines"] = static_cast<double>(scene.engine.routines().Count());
  state.counters["tweens"] = static_cast<double>(scene.engine.tweens().ActiveCount());
}
BENCHMARK(BM_EngineFrameRoutinesAndTweens)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMicrosecond);

void BM_EngineFrameObjectsOnly(benchmark::State& state) {
  EngineWithObjects scene(static_cast<int>(state.range(0)), false);
  for (auto _ : state) scene.Step();
}
BENCHMARK(BM_EngineFrameObjectsOnly)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
