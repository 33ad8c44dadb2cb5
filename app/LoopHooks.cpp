// The program's hooks of the frame loop.
#include "app/LoopHooks.h"

#include <sys/resource.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/PointerDispatch.h"
#include "engine/ui/Widgets.h"

namespace {

// Taken while the program's static objects are set up, before main(): the start that the
// start-up figures count from.
const StartupFigures::Clock::time_point gProcessStart = StartupFigures::Clock::now();

// Whether a tap at the centre of some button that takes taps reaches that button: it is shown,
// enabled and interactable, and nothing above it takes the tap.
bool AButtonTakesTaps(engine::World& world) {
  for (engine::Button* b : world.FindAll<engine::Button>()) {
    if (!b->IsInteractable()) continue;
    const engine::Vec3 centre = b->transform().position();
    const engine::PointerHit hit = engine::RaycastWorldPoint(world, {centre.x, centre.y});
    if (!hit.widget) continue;
    for (const engine::Transform* t = &hit.widget->transform(); t; t = t->parent())
      if (t == &b->transform()) return true;
  }
  return false;
}

}  // namespace

// ---- AutoplayHook ----

AutoplayHook::AutoplayHook(Autoplayer::Choice choice, long framesPerGame)
    : player_(choice), framesPerGame_(framesPerGame) {}

void AutoplayHook::BeforeStep(engine::FrameContext& frame, engine::InputFrame& input) {
  player_.Act(frame.engine.world(), input);
}

void AutoplayHook::AfterStep(engine::FrameContext& frame) {
  if (player_.finished()) {
    frame.quit = true;
    return;
  }
  if (player_.gamesPlayed() != gamesCounted_) {
    gamesCounted_ = player_.gamesPlayed();
    framesThisGame_ = 0;
  }
  if (framesPerGame_ >= 0 && ++framesThisGame_ >= framesPerGame_) {
    engine::Log::Error("The built-in player did not finish its games.");
    frame.quit = true;
    frame.exitCode = 1;
  }
}

// ---- ScreenshotAtHook ----

void ScreenshotAtHook::AfterStep(engine::FrameContext& frame) {
  // A picture another hook asked for in this frame goes first; this one comes next frame.
  if (asked_ || !frame.screenshotFile.empty()) return;
  // The frame clock's game time; its real time too, so a paused game still ends the run.
  const double at = static_cast<double>(at_) - 1e-6;
  if (engine::Time::time() >= at || engine::Time::realtimeSinceStartup() >= at) {
    asked_ = true;
    frame.screenshotFile = file_;
    frame.quit = true;
  }
}

void ScreenshotAtHook::AtEnd(const engine::FrameLoop& loop, engine::RunEnd reason, int& exitCode) {
  if (asked_ || reason != engine::RunEnd::FrameLimit) return;
  engine::Log::Error(engine::Format(
      "The run ended after {0} frames, before the screenshot at {1} s.", loop.frames(), at_));
  exitCode = 1;
}

// ---- StartupFigures ----

long StartupFigures::MillisecondsSinceStart() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gProcessStart).count());
}

long StartupFigures::CpuMilliseconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto ms = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000L; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void StartupFigures::AfterStep(engine::FrameContext& frame) {
  if (!watching_) return;
  engine::World& world = frame.engine.world();
  // Past the start screens (or opened straight onto another one): nothing to measure.
  if (world.scenes().activeScene().buildIndex > 1) {
    watching_ = false;
    return;
  }
  if (!frame.engine.interactive() || !AButtonTakesTaps(world)) return;
  watching_ = false;
  engine::Log::Info(
      engine::Format("Home menu accepts taps after {0} ms", MillisecondsSinceStart()));
}

void StartupFigures::AfterPresent(engine::FrameContext&) {
  if (presented_) return;
  presented_ = true;
  firstPresentedAt_ = Clock::now();
  cpuAtFirstPresent_ = CpuMilliseconds();
  engine::Log::Info(engine::Format("First frame presented after {0} ms", MillisecondsSinceStart()));
}
