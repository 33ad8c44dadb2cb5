// The program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/Deployment.h"

struct ProgramOptions {
  bool headless = false;
  std::uint32_t seed = 0;
  bool seedGiven = false;
  long frames = -1;   // run this many frames, then exit; -1: until the program is closed
  std::string scene;  // open this scene directly
  std::string contentDir;
  std::string logLevel = "info";
  std::string screenshotFile;
  float screenshotAt = 0;
  // The window's size in screen points for this run (0: the remembered size, else the default).
  int windowWidth = 0, windowHeight = 0;
  bool autoplay = false;
  int players = 0;  // 0: the autoplayer picks
  int table = -1;   // -1: the autoplayer picks
  int games = 1;
  // The deployment file and the options over it and over the host's scene fields.
  Tovana::Network::DeploymentOptions deployment;
};

// Parses the arguments (without the program name). False with a message for bad input.
bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& out, std::string& error);
std::string UsageText();
