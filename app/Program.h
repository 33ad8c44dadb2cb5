// The program: sets up the engine with the system's types and scenes, and runs the main loop
// on the backend the command line chose.
#pragma once

#include "app/Options.h"

int RunProgram(const ProgramOptions& options);
