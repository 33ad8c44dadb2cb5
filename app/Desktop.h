// The program in a desktop window: the frame loop over the window, sleeping in the window
// system's event wait while nothing moves, sound through the machine's output, and pictures of
// a chosen moment (--screenshot).
#pragma once

#include <functional>
#include <string>

#include "app/Options.h"

namespace engine {
class Engine;
namespace desktop {
class DesktopWindow;
}
}  // namespace engine

// Where the loop stands after a frame was stepped, for the caller's hook.
struct DesktopFrame {
  engine::desktop::DesktopWindow& window;
  long frame = 0;  // frames stepped so far (1 after the first)
  long drawn = 0;  // frames drawn so far, this one not yet counted
  // Set by the hook: draw this frame even if nothing changed, write it to this PNG, go on.
  std::string screenshotFile;
  // Set by the hook: end the loop after this frame (RunDesktop then returns 0).
  bool quit = false;
};

// What the command line does not choose about the window.
struct DesktopSettings {
  // The window's size in screen points on a first run; the size remembered from the last run
  // replaces it when rememberSize is on. A fixed-step run (--screenshot) always uses this size
  // and remembers nothing, so that its pictures do not depend on the user's last window.
  // --window-size replaces this size and the remembered one, and is not remembered either.
  int width = 1280, height = 720;
  bool rememberSize = true;
  // The preference file (the window size is one of its values); "" for the one in the user's
  // configuration folder, which a run that remembers nothing leaves alone.
  std::string preferencesPath;
  // Steps by a fixed 1/60 s as fast as frames run, silent, drawing only the pictures asked for
  // (what a --screenshot run does), so that a test sees the same frames on every run.
  bool fixedStep = false;
  // Called after every stepped frame, before it is drawn (tests resize the window, read the
  // world or ask for a picture here).
  std::function<void(DesktopFrame&)> afterStep;
};

// Runs the engine, already set up with the system and its first scene, in a window titled
// "Pexeso" until the window is closed, --frames N have run, the built-in player of --autoplay
// has finished, or the picture of --screenshot is written. Returns the program's exit code:
// non-zero when there is no display (the log says to use --headless), when the window cannot
// open, or when the picture could not be written.
//
// Without --screenshot, frames are stepped with the real time that passed (at most 0.1 s while
// anything moves, so a stall does not jump the game ahead) and paced to at most 60 a second; a
// frame is drawn and presented only when something visible changed or the window was resized,
// uncovered, restored or focused. While nothing moves and nothing waits for the clock, no frames
// are stepped at all: the loop sleeps in the window system's event wait until input comes or
// the engine's next wait ends, so a still screen costs no CPU. With --screenshot FILE
// --screenshot-at T, frames step by a fixed 1/60 s as fast as they run, without sound and
// without waiting for the display, and at T seconds of the frame clock the frame is drawn,
// written to FILE, and the run ends.
//
// Figures for measurements, logged at info level: "First frame presented after N ms" and
// "Home menu accepts taps after N ms" (both counted from the start of the process), and at the
// end "Desktop run: F frames in S s, D drawn, CPU C ms since the first frame", F counting the
// frames stepped (frames nobody needed pass unstepped, and count towards --frames all the same).
int RunDesktop(engine::Engine& engine, const ProgramOptions& options);
int RunDesktop(engine::Engine& engine, const ProgramOptions& options,
               const DesktopSettings& settings);
