// The program's main loop in the browser: the page's input into the engine, a frame of the
// engine per animation frame of the browser, drawing only when the picture changed, sound
// through the browser's OpenAL.
#pragma once

#include "app/Options.h"

namespace engine {
class Engine;
}

// Runs the engine, already set up with the system and its first scene, on the page's canvas
// until --frames N have run or the built-in player of --autoplay has finished (unless the page
// makes its taps: that page watches the games and the program goes on); the program then ends
// with code 0. Once the canvas is drawn on, it never returns: the browser calls the frames
// from then on. Returns an exit code (and logs why) when there is no page or no WebGL, or for
// what the browser cannot do (--screenshot). Frames step by the real time that passed, at most
// 0.1 s, so a tab that was in the background does not jump the game ahead.
int RunWeb(engine::Engine& engine, const ProgramOptions& options);
