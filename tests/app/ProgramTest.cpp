// The built program run as a child process: its exit codes and messages, plain headless runs,
// and the built-in player's result lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the built program through the shell and checks its exit code and its combined output.
// RunProgram quotes the arguments, collects everything the child prints and returns a ProgramRun,
// which the tests search with Has or filter by line prefix with Lines. The autoplay tests go one
// step further: GameLines turns the result lines into GameLine records, whose numbers are then
// checked against each other. Each call starts a new process, so runs share no state in memory.
struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
  // Keeps output order, so callers can compare the result with a whole expected list. rfind at
  // position 0 matches only at the start of a line, and the empty default prefix matches every
  // line.
  std::vector<std::string> Lines(const std::string& prefix = "") const {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Makes one shell word of any argument. A quote inside closes the string, adds an escaped quote
// and reopens it: it's becomes 'it'\''s'. An empty argument becomes '' and so still reaches the
// program, which the empty --scene case relies on.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun RunProgram(const std::vector<std::string>& args) {
  std::string command = Quoted(PAIRS_PROGRAM);
  for (const auto& a : args) command += " " + Quoted(a);
  // popen in read mode captures standard output only; without this, messages on standard error
  // would be missing from the output.
  command += " 2>&1";
  ProgramRun run;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  // Reads to the end before pclose closes the pipe, so the child can finish writing.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
  int status = ::pclose(p);
  // The exit code can be extracted only from a normal exit. A program the shell cannot find gives
  // 127, not -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Program, BadCommandLinesExitWithTheUsage) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
    // Checked for equality, so false means the usage text must be absent.
    bool usage;
  } cases[] = {
      {{"--bogus"}, 2, "pairs: unknown option: --bogus", true},
      {{"--players", "5"}, 2, "--players takes 1 or 2", true},
      {{"--headless", "--log-level", "loud"}, 2, "Unknown log level 'loud'", false},
      {{"--headless", "--scene", "9 Nowhere"},
       1,
       "No scene called '9 Nowhere' in the build.",
       false},
      {{"--headless", "--scene", ""}, 2, "pairs: --scene needs the name of a scene", true},
      {{"--headless", "--content", "/nonexistent/pack"},
       1,
       "There is no content folder at '/nonexistent/pack'.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE(run.Has(c.message)) << run.output;
    EXPECT_EQ(run.Has("usage: pairs [options]"), c.usage) << run.output;
    // The search is case-sensitive, so "No scene called '9 Nowhere'" does not match.
    EXPECT_FALSE(run.Has("Scene '")) << "nothing was loaded";
  }
}

TEST(Program, HelpPrintsTheUsage) {
  ProgramRun run = RunProgram({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.rfind("usage: pairs [options]", 0), 0u) << run.output;
}

TEST(Program, HeadlessRunsLogTheSceneLoads) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> loads;
  } cases[] = {
      // Two seconds: the jingle is still running.
      {{"--headless", "--frames", "120", "--seed", "1"},
       {"[info] Scene '0 Startup' loaded (build index 0)."}},
      // Four seconds: the jingle has ended and the home menu has loaded.
      {{"--headless", "--frames", "240", "--seed", "1"},
       {"[info] Scene '0 Startup' loaded (build index 0).",
        "[info] Scene '1 Home' loaded (build index 1)."}},
      {{"--headless", "--frames", "10", "--scene", "3 Final"},
       {"[info] Scene '3 Final' loaded (build index 3)."}},
  };
  for (const auto& c : cases) {
    // Relies on every row having its frame count as the third argument.
    SCOPED_TRACE(c.args[2] + " frames");
    ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The whole list is compared, so an extra or reordered load fails too.
    EXPECT_EQ(run.Lines("[info] Scene '"), c.loads) << run.output;
    EXPECT_TRUE(run.Lines("[error]").empty()) << run.output;
  }
}

// One result line of the built-in player:
// "game N: players=P table=T pairs=K score=A:B winner=W frames=F".
struct GameLine {
  int n, players, table, pairs, a, b;
  std::string winner;
  long frames;
};

std::vector<GameLine> GameLines(const ProgramRun& run) {
  std::vector<GameLine> out;
  for (const auto& line : run.Lines("game ")) {
    GameLine g{};
    // %15s leaves room for the terminator; the zeros leave an empty string if scanning stops
    // before this field.
    char winner[16] = {};
    const bool read =
        std::sscanf(line.c_str(),
                    "game %d: players=%d table=%d pairs=%d score=%d:%d winner=%15s frames=%ld",
                    &g.n, &g.players, &g.table, &g.pairs, &g.a, &g.b, winner, &g.frames) == 8;
    g.winner = winner;
    // Written back, the fields must give the very line: nothing more, nothing different.
    char again[200];
    // sscanf alone would accept pairs=012 or text after the frame count; the rewritten line has
    // pairs=12 and no tail, so it differs.
    std::snprintf(again, sizeof again,
                  "game %d: players=%d table=%d pairs=%d score=%d:%d winner=%s frames=%ld", g.n,
                  g.players, g.table, g.pairs, g.a, g.b, winner, g.frames);
    EXPECT_TRUE(read && line == again) << "not a result line: " << line;
    EXPECT_TRUE(g.winner == "0" || g.winner == "1" || g.winner == "none") << line;
    // A partly read line has already failed the test and is left out of the result.
    if (read) out.push_back(g);
  }
  return out;
}

// 7:5 gives "0", 5:7 gives "1" and 6:6 gives "none".
std::string WinnerOf(int a, int b) { return a > b ? "0" : b > a ? "1" : "none"; }

TEST(Program, AutoplayTwoPlayersOnTheLargeTable) {
  ProgramRun run = RunProgram({"--headless", "--autoplay", "--players", "2", "--table", "2",
                               "--games", "3", "--seed", "7"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto games = GameLines(run);
  // Stops the test here on a wrong count, before the loop indexes the lines.
  ASSERT_EQ(games.size(), 3u) << run.output;
  for (size_t i = 0; i < games.size(); ++i) {
    const GameLine& g = games[i];
    SCOPED_TRACE(run.Lines("game ")[i]);
    EXPECT_EQ(g.n, static_cast<int>(i) + 1);
    EXPECT_EQ(g.players, 2);
    EXPECT_EQ(g.table, 2);
    EXPECT_EQ(g.pairs, 12);
    // Every pair goes to one of the two players, as in 7:5.
    EXPECT_EQ(g.a + g.b, 12);
    EXPECT_EQ(g.winner, WinnerOf(g.a, g.b));
    EXPECT_GT(g.frames, 0);
  }
  EXPECT_EQ(run.Lines("[info] Scene '3 Final' loaded").size(), 3u);
  EXPECT_TRUE(run.Lines("[error]").empty()) << run.output;
}

// A lone player's slot alternates from game to game, and only that slot scores.
TEST(Program, AutoplayOnePlayerAlternatesTheSlot) {
  ProgramRun run = RunProgram({"--headless", "--autoplay", "--players", "1", "--table", "0",
                               "--games", "3", "--seed", "3"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(
      run.Lines("[info] activePlayer set to"),
      (std::vector<std::string>{"[info] activePlayer set to 0", "[info] activePlayer set to 1",
                                "[info] activePlayer set to 0"}))
      << run.output;
  const auto games = GameLines(run);
  ASSERT_EQ(games.size(), 3u) << run.output;
  for (size_t i = 0; i < games.size(); ++i) {
    const GameLine& g = games[i];
    SCOPED_TRACE(run.Lines("game ")[i]);
    // Games 1, 2 and 3 have i = 0, 1 and 2, so slots 0, 1 and 0; game 2 must therefore score 0:3.
    const int slot = static_cast<int>(i % 2);
    EXPECT_EQ(g.players, 1);
    EXPECT_EQ(g.pairs, 3);
    EXPECT_EQ(slot == 0 ? g.a : g.b, 3);
    EXPECT_EQ(slot == 0 ? g.b : g.a, 0);
    EXPECT_EQ(g.winner, std::to_string(slot));
  }
}

}  // namespace
