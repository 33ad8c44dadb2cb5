// The program: sets up the engine with the system's types and scenes, and runs the frame loop
// on the backend the command line chose.
#pragma once

#include "app/LoopHooks.h"
#include "app/Options.h"

namespace engine {
class Engine;
}

int RunProgram(const ProgramOptions& options);

// What the command line does not choose about a headless run.
struct HeadlessSettings {
  // See AutoplayHook; a run with --frames has no such limit.
  long autoplayFramesPerGame = AutoplayHook::kFramesPerGame;
};

// Runs the engine, already set up with the system and its first scene, without a window: a
// fixed 60 Hz step as fast as the CPU allows, until --frames N have run or the built-in player
// has finished (one frame when neither is asked for). Returns the program's exit code.
int RunHeadless(engine::Engine& engine, const ProgramOptions& options,
                const HeadlessSettings& settings = {});
