// The desktop main loop: window input turned into the engine's input, the frame clock, drawing
// on change, sound output, application control, screenshots and the start-up figures.
#include "app/Desktop.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/draw/DrawList.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "engine/services/AppControl.h"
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

// The application's "go to the background" on the desktop: the window is minimised.
class WindowActivity final : public engine::AppActivity {
 public:
  explicit WindowActivity(desktop::DesktopWindow* window) : window_(window) {}
  bool MoveTaskToBack(bool, std::string*) override {
    window_->Minimize();
    engine::Log::Info("Application moved to the background.");
    return true;
  }

 private:
  desktop::DesktopWindow* window_;
};

// Keeps the application-control bridge installed for as long as the window lives.
class ScopedAppControl {
 public:
  explicit ScopedAppControl(desktop::DesktopWindow* window) {
    engine::AppControl::Install(
        [window](std::string*) { return std::make_unique<WindowActivity>(window); });
  }
  ~ScopedAppControl() { engine::AppControl::Install(nullptr); }
  ScopedAppControl(const ScopedAppControl&) = delete;
  ScopedAppControl& operator=(const ScopedAppControl&) = delete;
};

std::optional<engine::Key> ToEngineKey(desktop::Key k) {
  switch (k) {
    case desktop::Key::Escape:
      return engine::Key::Escape;
    case desktop::Key::Space:
      return engine::Key::Space;
    case desktop::Key::Return:
      return engine::Key::Return;
    case desktop::Key::Backspace:
      return engine::Key::Backspace;
    case desktop::Key::Tab:
      return engine::Key::Tab;
    case desktop::Key::Left:
      return engine::Key::Left;
    case desktop::Key::Right:
      return engine::Key::Right;
    case desktop::Key::Up:
      return engine::Key::Up;
    case desktop::Key::Down:
      return engine::Key::Down;
    case desktop::Key::Delete:
      return engine::Key::Delete;
    case desktop::Key::Home:
      return engine::Key::Home;
    case desktop::Key::End:
      return engine::Key::End;
  }
  return std::nullopt;
}

engine::TouchPhase ToEnginePhase(desktop::TouchPhase p) {
  switch (p) {
    case desktop::TouchPhase::Began:
      return engine::TouchPhase::Began;
    case desktop::TouchPhase::Moved:
      return engine::TouchPhase::Moved;
    case desktop::TouchPhase::Stationary:
      return engine::TouchPhase::Stationary;
    case desktop::TouchPhase::Ended:
      return engine::TouchPhase::Ended;
    case desktop::TouchPhase::Canceled:
      return engine::TouchPhase::Canceled;
  }
  return engine::TouchPhase::Canceled;
}

// The window's touch ids are large device numbers; the engine's finger ids are small numbers,
// the lowest free one given to each new touch for as long as it lasts.
class FingerIds {
 public:
  int Of(std::int64_t touchId) {
    for (const auto& [id, finger] : live_)
      if (id == touchId) return finger;
    int finger = 0;
    while (std::any_of(live_.begin(), live_.end(),
                       [finger](const auto& entry) { return entry.second == finger; })) {
      ++finger;
    }
    live_.emplace_back(touchId, finger);
    return finger;
  }
  void Release(std::int64_t touchId) {
    live_.erase(std::remove_if(live_.begin(), live_.end(),
                               [touchId](const auto& entry) { return entry.first == touchId; }),
                live_.end());
  }

 private:
  std::vector<std::pair<std::int64_t, int>> live_;
};

// One frame of the window's input in the engine's form. The window reports a frame's mouse
// buttons as flags; the engine wants them as events in order, because a quick click presses
// and releases within one frame and must still count as a click.
void ConvertInput(const desktop::InputFrame& in, engine::InputFrame& out, FingerIds& fingers) {
  for (const desktop::KeyEvent& k : in.keys) {
    if (k.repeat) continue;  // holding a key is one press
    if (auto key = ToEngineKey(k.key)) out.keys.push_back({*key, k.down});
  }
  out.pointerMoved = in.pointerMoved;
  out.pointerPosition = in.pointerPosition;
  for (int b = 0; b < desktop::kMouseButtonCount; ++b) {
    const auto i = static_cast<std::size_t>(b);
    const bool down = in.buttonDown[i], up = in.buttonUp[i];
    if (down && up) {
      // Both in one frame: held at the end means an earlier press ended and a new one began.
      if (in.buttonHeld[i]) {
        out.buttons.push_back({b, false, in.pointerPosition});
        out.buttons.push_back({b, true, in.pointerPosition});
      } else {
        out.buttons.push_back({b, true, in.pointerPosition});
        out.buttons.push_back({b, false, in.pointerPosition});
      }
    } else if (down || up) {
      out.buttons.push_back({b, down, in.pointerPosition});
    }
  }
  for (const desktop::TouchPoint& t : in.touches) {
    engine::Touch touch;
    touch.fingerId = fingers.Of(t.id);
    touch.position = t.position;
    touch.phase = ToEnginePhase(t.phase);
    out.touches.push_back(touch);
    if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
      fingers.Release(t.id);
    }
  }
  out.text = in.text;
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
  wo.settingsPath = s.settingsPath;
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
  ScopedAppControl appControl(window.get());

  std::unique_ptr<Autoplayer> player;
  if (o.autoplay) {
    player = std::make_unique<Autoplayer>(Autoplayer::Choice{o.players, o.table, o.games});
  }

  FingerIds fingers;
  HomeReadyProbe homeProbe;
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
    const desktop::InputFrame& raw = window->PollEvents();
    if (raw.quitRequested) break;
    if (raw.resized) {
      engine::Screen::SetSize(raw.widthPx, raw.heightPx);
      redraw = true;
    }
    // A window that was uncovered or comes back may have lost its picture.
    if (raw.exposed || (wasMinimized && !raw.minimized) || (!wasFocused && raw.focused)) {
      redraw = true;
    }
    wasMinimized = raw.minimized;
    wasFocused = raw.focused;

    engine::InputFrame input;
    ConvertInput(raw, input, fingers);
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
    if (!fixedStep && !raw.minimized) {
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
