// The desktop run: the window as the frame loop's host, the event wait between frames, sound
// output, the desktop's services, and the run's figures.
#include "app/Desktop.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/LoopHooks.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/desktop/DesktopServices.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/backend/desktop/SdlAudioStream.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameLoop.h"

namespace {

namespace desktop = engine::desktop;
using Clock = std::chrono::steady_clock;

// The settings' per-frame hook of a test, seen through the loop.
class TestHook final : public engine::FrameHook {
 public:
  TestHook(desktop::DesktopWindow& window, std::function<void(DesktopFrame&)> hook)
      : window_(window), hook_(std::move(hook)) {}
  void AfterStep(engine::FrameContext& frame) override {
    DesktopFrame f{window_, frame.frame, frame.drawn, {}, false};
    hook_(f);
    if (!f.screenshotFile.empty()) frame.screenshotFile = f.screenshotFile;
    frame.quit = frame.quit || f.quit;
  }

 private:
  desktop::DesktopWindow& window_;
  std::function<void(DesktopFrame&)> hook_;
};

}  // namespace

int RunDesktop(engine::Engine& engine, const ProgramOptions& options) {
  return RunDesktop(engine, options, DesktopSettings{});
}

int RunDesktop(engine::Engine& engine, const ProgramOptions& o, const DesktopSettings& s) {
  const bool screenshotRun = !o.screenshotFile.empty();
  const bool fixedStep = screenshotRun || s.fixedStep;
  desktop::DesktopWindow::Options wo;
  wo.title = "Pexeso";
  wo.width = s.width;
  wo.height = s.height;
  wo.rememberSize = s.rememberSize && !fixedStep;
  if (o.windowWidth > 0) {
    // A size asked for on the command line is for this run only.
    wo.width = o.windowWidth;
    wo.height = o.windowHeight;
    wo.rememberSize = false;
  }
  // A run that remembers nothing (a fixed-step run, a test) leaves the user's preference file
  // alone and keeps the engine's store.
  if ((s.rememberSize && !fixedStep) || !s.preferencesPath.empty()) {
    engine.services().SetPreferences(desktop::OpenUserPreferences("pairs", s.preferencesPath));
  }
  wo.services = &engine.services();
  // A fixed-step run goes as fast as it can; waiting for the display would only slow it.
  wo.vsync = !fixedStep;
  // The sound output opens on a thread of its own while the window opens: both spend most of
  // their time loading libraries. SDL's output, which the mix is made for, opens here first: SDL
  // starts its systems on the main thread. A fixed-step run keeps the engine's silent device:
  // sounds at many times their speed would only be noise, and pictures do not need them.
  std::string audioWarning;
  std::future<std::unique_ptr<engine::AudioDevice>> audio;
  if (!fixedStep) {
    std::string streamError;
    std::unique_ptr<engine::AudioStream> stream = desktop::SdlAudioStream::Open(&streamError);
    if (!stream) {
      engine::Log::Info(engine::Format("Audio: SDL has no sound output ({0})", streamError));
    }
    audio = std::async(std::launch::async, [&audioWarning, stream = std::move(stream)]() mutable {
      return engine::OpenAudioOutput(&audioWarning, std::move(stream));
    });
  }
  std::string error;
  bool noDisplay = false;
  std::unique_ptr<desktop::DesktopWindow> window =
      desktop::DesktopWindow::Create(wo, &error, &noDisplay);
  if (!window && noDisplay) {
    engine::Log::Error(engine::Format(
        "There is no display to open the game's window on ({0}). To run without a window, "
        "use --headless.",
        error));
    return 1;
  }
  if (!window) {
    engine::Log::Error(engine::Format("Cannot open the game's window: {0}", error));
    return 1;
  }
  engine::desktop::KeepGlDriverLoaded();
  engine::Log::Info(engine::Format("Window of {0}x{1} pixels, drawn with {2}", window->widthPx(),
                                   window->heightPx(), window->glDescription()));
  engine::Screen::SetSize(window->widthPx(), window->heightPx());
  if (audio.valid()) {
    engine.SetAudioDevice(audio.get());
    if (!audioWarning.empty()) engine::Log::Warning(audioWarning);
  }
  desktop::ScopedDesktopServices windowServices(engine.services(), *window);

  engine::FrameLoop loop(engine, *window, {fixedStep, o.frames});
  // In this order: a test's picture goes before the one of --screenshot.
  std::optional<TestHook> testHook;
  if (s.afterStep) {
    testHook.emplace(*window, s.afterStep);
    loop.AddHook(*testHook);
  }
  std::optional<ScreenshotAtHook> screenshot;
  if (screenshotRun) {
    screenshot.emplace(o.screenshotFile, o.screenshotAt);
    loop.AddHook(*screenshot);
  }
  std::optional<AutoplayHook> player;
  if (o.autoplay) {
    player.emplace(Autoplayer::Choice{o.players, o.table, o.games},
                   o.frames < 0 ? AutoplayHook::kFramesPerGame : -1);
    loop.AddHook(*player);
  }
  StartupFigures figures;
  loop.AddHook(figures);

  const Clock::time_point started = Clock::now();
  const long cpuAtStart = StartupFigures::CpuMilliseconds();
  while (!loop.finished()) {
    loop.RunFrame();
    if (loop.finished() || fixedStep) continue;
    std::this_thread::sleep_until(std::min(loop.earliestNextFrame(), loop.nextWake()));
    window->WaitEvents(loop.nextWake());
  }

  // The run's figures count from the first presented frame (from the start when none was).
  const Clock::time_point countFrom = figures.presented() ? figures.firstPresentedAt() : started;
  const long cpuFrom = figures.presented() ? figures.cpuAtFirstPresent() : cpuAtStart;
  const double seconds = std::chrono::duration<double>(Clock::now() - countFrom).count();
  engine::Log::Info(engine::Format(
      "Desktop run: {0} frames in {1} s, {2} drawn, CPU {3} ms since the first frame",
      loop.frames(), std::round(seconds * 100) / 100, loop.drawn(),
      StartupFigures::CpuMilliseconds() - cpuFrom));
  return loop.exitCode();
}
