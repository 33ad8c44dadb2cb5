// The built program in its window, run as a child process: a picture of each screen through
// SDL's offscreen driver, the message on a machine with no display, and the built-in player
// playing through the window's loop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/app/desktop/Pictures.h"

extern char** environ;

namespace {

using desktoptest::LoadPicture;
using desktoptest::MeasureColours;
using desktoptest::Picture;
using desktoptest::TempDir;

struct ChildRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

std::string ContentDir() {
  const char* d = std::getenv("PAIRS_CONTENT_DIR");
  return d && *d ? d : "build/content";
}

// Runs the program with this process's environment changed by `env`: a value sets the
// variable, no value removes it.
ChildRun RunPairs(std::vector<std::string> args,
                  const std::map<std::string, std::optional<std::string>>& env) {
  args.insert(args.begin(), {PAIRS_PROGRAM, "--content", ContentDir()});
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (env.count(name) == 0) envText.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (value) envText.push_back(name + "=" + *value);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      run.output.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(fds[0]);
  return run;
}

// Pictures without any display: SDL's offscreen driver, asked for by name.
std::map<std::string, std::optional<std::string>> Offscreen(const TempDir& home) {
  return {{"SDL_VIDEODRIVER", "offscreen"},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"XDG_CONFIG_HOME", home.path()}};
}

struct ScreenCase {
  const char* scene;
  const char* at;  // seconds into the run
  bool takesTaps;  // the home menu has said it takes taps by then
};

class EachScreen : public ::testing::TestWithParam<ScreenCase> {};

// Every screen is really drawn: a picture of the whole window with many colours and no colour
// taking most of it (not a cleared buffer, not a fader left covering the screen).
TEST_P(EachScreen, IsDrawnInTheWindow) {
  TempDir dir;
  const std::string shot = dir.File("screen.png");
  ChildRun run = RunPairs({"--seed", "4", "--scene", GetParam().scene, "--screenshot", shot,
                           "--screenshot-at", GetParam().at},
                          Offscreen(dir));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("Screenshot written to " + shot)) << run.output;
  std::string error;
  Picture p = LoadPicture(shot, &error);
  ASSERT_FALSE(p.empty()) << error;
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 720);
  auto stats = MeasureColours(p);
  EXPECT_GE(stats.distinct, 60) << GetParam().scene;
  EXPECT_LT(stats.dominantShare, 0.5) << GetParam().scene;
  // The start-up figure comes from the system's word and the button a tap would hit, on the
  // start screens only.
  EXPECT_EQ(run.Has("Home menu accepts taps after "), GetParam().takesTaps) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Screens, EachScreen,
                         ::testing::Values(ScreenCase{"0 Startup", "1.2", false},
                                           ScreenCase{"1 Home", "2", true},
                                           ScreenCase{"2 Game", "3", false},
                                           ScreenCase{"3 Final", "2", false}));

// --window-size opens the window at that size, and pictures are taken at it.
TEST(DesktopProgram, TheWindowSizeAskedForIsThePicturesSize) {
  TempDir dir;
  for (const auto& [size, width, height] :
       {std::tuple{"640x360", 640, 360}, std::tuple{"360x640", 360, 640}}) {
    SCOPED_TRACE(size);
    const std::string shot = dir.File(std::string(size) + ".png");
    ChildRun run = RunPairs({"--seed", "4", "--scene", "2 Game", "--window-size", size,
                             "--screenshot", shot, "--screenshot-at", "1"},
                            Offscreen(dir));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    Picture p = LoadPicture(shot, &error);
    ASSERT_FALSE(p.empty()) << error;
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
  }
}

// On a machine with no display the program must not open SDL's invisible window and run
// forever: it says there is no display and points at --headless.
TEST(DesktopProgram, WithoutADisplayItSaysSoAndPointsAtHeadless) {
  TempDir dir;
  const std::vector<std::map<std::string, std::optional<std::string>>> cases = {
      // SDL picks a driver itself (and would fall back to offscreen).
      {{"SDL_VIDEODRIVER", std::nullopt},
       {"DISPLAY", std::nullopt},
       {"WAYLAND_DISPLAY", std::nullopt},
       {"XDG_CONFIG_HOME", dir.path()}},
      // X11 asked for, with no server to talk to.
      {{"SDL_VIDEODRIVER", "x11"},
       {"DISPLAY", std::nullopt},
       {"WAYLAND_DISPLAY", std::nullopt},
       {"XDG_CONFIG_HOME", dir.path()}},
  };
  for (const auto& env : cases) {
    ChildRun run = RunPairs({"--frames", "30"}, env);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("There is no display")) << run.output;
    EXPECT_TRUE(run.Has("use --headless")) << run.output;
    EXPECT_FALSE(run.Has("First frame presented")) << run.output;
  }
}

// A run that ends before the moment of its picture fails instead of leaving no picture
// quietly; a picture that cannot be written fails too.
TEST(DesktopProgram, AScreenshotThatIsNotTakenFailsTheRun) {
  TempDir dir;
  ChildRun early = RunPairs({"--scene", "1 Home", "--frames", "10", "--screenshot",
                             dir.File("late.png"), "--screenshot-at", "5"},
                            Offscreen(dir));
  EXPECT_EQ(early.exitCode, 1) << early.output;
  EXPECT_TRUE(early.Has("before the screenshot")) << early.output;
  EXPECT_FALSE(std::filesystem::exists(dir.File("late.png")));

  ChildRun unwritable = RunPairs({"--scene", "1 Home", "--screenshot",
                                  dir.File("no/such/folder/shot.png"), "--screenshot-at", "0"},
                                 Offscreen(dir));
  EXPECT_EQ(unwritable.exitCode, 1) << unwritable.output;
  EXPECT_TRUE(unwritable.Has("Cannot write the screenshot")) << unwritable.output;
}

// The built-in player plays in the window as it does headless, through the same input; with a
// fixed step (a screenshot far ahead) the game is over well before the picture is due.
TEST(DesktopProgram, TheBuiltInPlayerPlaysAGameInTheWindow) {
  TempDir dir;
  ChildRun run = RunPairs({"--autoplay", "--players", "2", "--table", "0", "--games", "1", "--seed",
                           "11", "--screenshot", dir.File("never.png"), "--screenshot-at", "900"},
                          Offscreen(dir));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string head = "game 1: players=2 table=0 pairs=3 score=";
  const std::size_t at = run.output.find(head);
  ASSERT_NE(at, std::string::npos) << run.output;
  int a = -1, b = -1;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at + head.size(), "%d:%d winner=", &a, &b), 2)
      << run.output;
  EXPECT_EQ(a + b, 3) << run.output;
  EXPECT_NE(run.output.find("frames=", at), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir.File("never.png")));
}

}  // namespace
