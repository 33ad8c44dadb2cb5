// The desktop main loop: the window's input into the engine, the frame clock, drawing on
// change, sound output, the desktop's services, screenshots and the start-up figures.
#include "app/Desktop.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/Autoplay.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/desktop/DesktopServices.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/draw/DrawList.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/PointerDispatch.h"
#include "engine/ui/Widgets.h"
#include "flow/Home.h"

namespace {

namespace desktop = engine::desktop;
using Clock = std::chrono::steady_clock;

// Taken while the program's static objects are set up, before main(): the start that the
// start-up figures count from.
const Clock::time_point gProcessStart = Clock::now();

constexpr float kFixedStep = 1.0f / 60.0f;
// A longer frame (a stall, a dragged window) counts as this much, so the game does not jump.
constexpr float kMaxFrameSeconds = 0.1f;
// The fastest the loop runs; the display's refresh normally paces drawn frames already, but
// some displays (a virtual X server) do not wait, and idle frames never present.
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

long CpuMilliseconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto ms = [](const timeval& t) { return t.tv_sec * 1000L + t.tv_usec / 1000L; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Watches the start of the program for the moment the home menu would take a tap on its play
// button: the menu shows its first group, no fade is running, and the button is what the
// pointer hits at its centre. Gives up once the program is past the start screens.
class HomeReadyProbe {
 public:
  bool done() const { return done_; }
  // True (once) in the frame the menu became ready.
  bool Check(engine::World& world) {
    if (done_) return false;
    const std::string scene = world.scenes().activeScene().name;
    if (scene != "0 Startup" && scene != "1 Home" && !scene.empty()) {
      done_ = true;  // opened straight onto another screen: nothing to measure
      return false;
    }
    Home* home = world.FindFirst<Home>();
    if (!home || home->state() != Home::State::Main) return false;
    if (home->screenFader && home->screenFader->Ongoing()) return false;
    engine::Button* play = home->buttonPlay.get();
    if (!play || !play->enabled() || !play->object()->activeInHierarchy() ||
        !play->IsInteractable()) {
      return false;
    }
    engine::Vec3 centre = play->transform().position();
    engine::PointerHit hit = engine::RaycastWorldPoint(world, {centre.x, centre.y});
    if (!hit.widget) return false;
    for (engine::Transform* t = &hit.widget->transform(); t; t = t->parent()) {
      if (t == &play->transform()) {
        done_ = true;
        return true;
      }
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int RunDesktop(engine::Engine& engine, const ProgramOptions& options) {
  return RunDesktop(engine, options, DesktopSettings{});
}

int RunDesktop(engine::Engine& engine, const ProgramOptions& o, const DesktopSettings& s) {
  std::string reason;
  if (!desktop::DesktopWindow::IsDisplayAvailable(&reason)) {
    engine::Log::Error(engine::Format(
        "There is no display to open the game's window on ({0}). To run without a window, "
        "use --headless.",
        reason));
    return 1;
  }
  const bool screenshotRun = !o.screenshotFile.empty();
  const bool fixedStep = screenshotRun || s.fixedStep;
  desktop::DesktopWindow::Options wo;
  wo.title = "Pexeso";
  wo.width = s.width;
  wo.height = s.height;
  wo.rememberSize = s.rememberSize && !fixedStep;
  // A run that remembers nothing (a fixed-step run, a test) leaves the user's preference file
  // alone and keeps the engine's store.
  if (wo.rememberSize || !s.preferencesPath.empty()) {
    engine.services().SetPreferences(desktop::OpenUserPreferences("pairs", s.preferencesPath));
  }
  wo.services = &engine.services();
  // A fixed-step run goes as fast as it can; waiting for the display would only slow it.
  wo.vsync = !fixedStep;
  std::string error;
  std::unique_ptr<desktop::DesktopWindow> window = desktop::DesktopWindow::Create(wo, &error);
  if (!window) {
    engine::Log::Error(engine::Format("Cannot open the game's window: {0}", error));
    return 1;
  }
  engine::desktop::KeepGlDriverLoaded();
  engine::Log::Info(engine::Format("Window of {0}x{1} pixels, drawn with {2}", window->widthPx(),
                                   window->heightPx(), window->glDescription()));
  engine::Screen::SetSize(window->widthPx(), window->heightPx());
  // A fixed-step run keeps the engine's silent device: sounds at many times their speed would
  // only be noise, and pictures do not need them.
  if (!fixedStep) engine.SetAudioDevice(engine::OpenAudioOutput());
  desktop::ScopedDesktopServices windowServices(engine.services(), *window);

  std::unique_ptr<Autoplayer> player;
  if (o.autoplay) {
    player = std::make_unique<Autoplayer>(Autoplayer::Choice{o.players, o.table, o.games});
  }

  HomeReadyProbe homeProbe;
  engine::InputFrame input;  // refilled every frame; kept to reuse its buffers
  engine::DrawList drawList;
  long stepped = 0, drawn = 0;
  std::uint64_t drawnChange = 0;  // the change count the last drawn frame showed
  bool redraw = true;             // the next frame is drawn whatever changed
  bool wasMinimized = false, wasFocused = true;
  bool firstPresented = false;
  // The run's figures count from the first presented frame (from here when none is).
  Clock::time_point countFrom = Clock::now();
  long cpuFrom = CpuMilliseconds();
  Clock::time_point lastFrameAt{};
  int exitCode = 0;

  auto summary = [&] {
    const double seconds = std::chrono::duration<double>(Clock::now() - countFrom).count();
    engine::Log::Info(engine::Format(
        "Desktop run: {0} frames in {1} s, {2} drawn, CPU {3} ms since the first frame", stepped,
        std::round(seconds * 100) / 100, drawn, CpuMilliseconds() - cpuFrom));
  };

  for (;;) {
    if (o.frames >= 0 && stepped >= o.frames) {
      if (screenshotRun) {
        engine::Log::Error(
            engine::Format("The run ended after {0} frames, before the screenshot at {1} s.",
                           stepped, o.screenshotAt));
        exitCode = 1;
      }
      break;
    }
    const Clock::time_point frameStart = Clock::now();
    const desktop::WindowEvents& events = window->PollEvents(input);
    if (events.quitRequested) break;
    if (events.resized) {
      engine::Screen::SetSize(events.widthPx, events.heightPx);
      redraw = true;
    }
    // A window that was uncovered or comes back may have lost its picture.
    if (events.exposed || (wasMinimized && !events.minimized) || (!wasFocused && events.focused)) {
      redraw = true;
    }
    wasMinimized = events.minimized;
    wasFocused = events.focused;

    if (player) player->Act(engine.world(), input);

    float dt = kFixedStep;
    if (!fixedStep && stepped > 0) {
      dt = std::chrono::duration<float>(frameStart - lastFrameAt).count();
      dt = std::clamp(dt, 0.0f, kMaxFrameSeconds);
    }
    lastFrameAt = frameStart;
    engine.Step(dt, input);
    ++stepped;
    window->SetTextInput(engine::IsTextInputActive());
    if (!homeProbe.done() && homeProbe.Check(engine.world())) {
      engine::Log::Info(
          engine::Format("Home menu accepts taps after {0} ms", MillisecondsSince(gProcessStart)));
    }

    DesktopFrame frame{*window, stepped, drawn, {}, false};
    // A size the hook gives the window arrives with the next frame's events.
    if (s.afterStep) s.afterStep(frame);
    std::string shotFile = frame.screenshotFile;
    bool endAfterShot = false;
    if (screenshotRun && shotFile.empty()) {
      // The frame clock's game time; its real time too, so a paused game still ends the run.
      const double at = static_cast<double>(o.screenshotAt) - 1e-6;
      if (engine::Time::time() >= at || engine::Time::realtimeSinceStartup() >= at) {
        shotFile = o.screenshotFile;
        endAfterShot = true;
      }
    }

    const bool changed = engine::ChangeCounter::Value() != drawnChange;
    bool draw = !shotFile.empty();
    if (!fixedStep && !events.minimized) {
      draw = draw || changed || redraw;
    }
    if (draw) {
      engine::BuildDrawList(engine.world(), drawList);
      window->Draw(drawList);
      ++drawn;
      drawnChange = engine::ChangeCounter::Value();
      redraw = false;
      if (!shotFile.empty()) {
        std::string shotError;
        if (window->WriteScreenshot(shotFile, &shotError)) {
          engine::Log::Info(
              engine::Format("Screenshot written to {0} at frame {1}", shotFile, stepped));
        } else {
          engine::Log::Error(engine::Format("Cannot write the screenshot: {0}", shotError));
          exitCode = 1;
          break;
        }
      }
      if (endAfterShot) break;
      window->Present();
      if (!firstPresented) {
        firstPresented = true;
        countFrom = Clock::now();
        cpuFrom = CpuMilliseconds();
        engine::Log::Info(
            engine::Format("First frame presented after {0} ms", MillisecondsSince(gProcessStart)));
      }
    }
    if (frame.quit) break;
    if (player && player->finished()) break;
    if (!fixedStep) std::this_thread::sleep_until(frameStart + kFramePeriod);
  }
  summary();
  return exitCode;
}
