// The program's command line: every option, the values each one takes, and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Feeds argument lists, without the program's name, to ParseOptions and checks its return value,
// the filled ProgramOptions and the error text. Accepted and refused command lines stand in two
// tables, and each row is parsed into fresh options, so no value carries over from the row before.
// A new option needs rows in both tables and its name in the list of the usage test.
TEST(ParseOptions, NoArgumentsGiveTheDefaults) {
  ProgramOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({}, o, error));
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.seedGiven);
  // The default is -1 because 0 is a valid value of --frames, and the same holds for --table.
  // players can default to 0, since --players 0 is refused.
  EXPECT_EQ(o.frames, -1);
  EXPECT_TRUE(o.scene.empty());
  EXPECT_EQ(o.logLevel, "info");
  EXPECT_FALSE(o.autoplay);
  EXPECT_EQ(o.players, 0);
  EXPECT_EQ(o.table, -1);
  EXPECT_EQ(o.games, 1);
  EXPECT_TRUE(error.empty());
}

TEST(ParseOptions, EveryOption) {
  // Several rows sit at the edge of a range: 4294967295 is the largest 32-bit unsigned seed, and a
  // window side of 16384 passes while 16385 is refused in the next table. Seed 0 must still set
  // seedGiven, which tells it from no seed at all. When --seed comes twice, the later value, 9,
  // wins.
  const struct {
    std::vector<std::string> args;
    std::function<bool(const ProgramOptions&)> check;
  } cases[] = {
      {{"--headless"}, [](const ProgramOptions& o) { return o.headless; }},
      {{"--autoplay"}, [](const ProgramOptions& o) { return o.autoplay; }},
      {{"--seed", "42"}, [](const ProgramOptions& o) { return o.seedGiven && o.seed == 42u; }},
      {{"--seed", "0"}, [](const ProgramOptions& o) { return o.seedGiven && o.seed == 0u; }},
      {{"--seed", "4294967295"}, [](const ProgramOptions& o) { return o.seed == 4294967295u; }},
      {{"--frames", "120"}, [](const ProgramOptions& o) { return o.frames == 120; }},
      {{"--frames", "0"}, [](const ProgramOptions& o) { return o.frames == 0; }},
      {{"--scene", "2 Game"}, [](const ProgramOptions& o) { return o.scene == "2 Game"; }},
      {{"--content", "/tmp/pack"},
       [](const ProgramOptions& o) { return o.contentDir == "/tmp/pack"; }},
      {{"--log-level", "warning"}, [](const ProgramOptions& o) { return o.logLevel == "warning"; }},
      {{"--screenshot", "shot.png"},
       [](const ProgramOptions& o) { return o.screenshotFile == "shot.png"; }},
      {{"--screenshot-at", "1.5"}, [](const ProgramOptions& o) { return o.screenshotAt == 1.5f; }},
      {{"--players", "1"}, [](const ProgramOptions& o) { return o.players == 1; }},
      {{"--players", "2"}, [](const ProgramOptions& o) { return o.players == 2; }},
      {{"--table", "0"}, [](const ProgramOptions& o) { return o.table == 0; }},
      {{"--table", "2"}, [](const ProgramOptions& o) { return o.table == 2; }},
      {{"--games", "3"}, [](const ProgramOptions& o) { return o.games == 3; }},
      {{"--window-size", "800x600"},
       [](const ProgramOptions& o) { return o.windowWidth == 800 && o.windowHeight == 600; }},
      {{"--window-size", "1x16384"},
       [](const ProgramOptions& o) { return o.windowWidth == 1 && o.windowHeight == 16384; }},
      {{"--seed", "1", "--seed", "9"}, [](const ProgramOptions& o) { return o.seed == 9u; }},
      {{"--headless", "--autoplay", "--players", "2", "--table", "2", "--games", "3", "--seed",
        "7"},
       [](const ProgramOptions& o) {
         // Seven conditions in one row show that options given together each keep their own value.
         return o.headless && o.autoplay && o.players == 2 && o.table == 2 && o.games == 3 &&
                o.seed == 7u;
       }},
  };
  for (const auto& c : cases) {
    // The joined arguments become the trace, so a failure names its row, for example "--seed 42 ".
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ProgramOptions o;
    std::string error;
    // ASSERT ends the whole test at the first refused row, because the check below means nothing
    // after a failed parse.
    ASSERT_TRUE(ParseOptions(c.args, o, error)) << error;
    EXPECT_TRUE(c.check(o));
    EXPECT_TRUE(error.empty());
  }
}

// Refused arguments: false, and a message that names the option.
TEST(ParseOptions, BadArgumentsAreRefusedWithAMessage) {
  // mentions is the text the message must contain: the option's name for a missing or bad value,
  // or the argument itself when it is unknown. The seed 4294967296 is one past the 32-bit range,
  // "12x" has a valid start but trailing text, and "nan" and "inf" are refused although they are
  // spellings of floating-point values. --screenshot and --window-size, accepted alone, are
  // refused beside --headless.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"game"}, "game"},
      {{"-h2"}, "-h2"},
      {{"--headless", "extra"}, "extra"},
      {{"--seed"}, "--seed"},
      {{"--seed", "abc"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "12x"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--frames"}, "--frames"},
      {{"--frames", "-5"}, "--frames"},
      {{"--frames", "1.5"}, "--frames"},
      {{"--scene"}, "--scene"},
      {{"--content"}, "--content"},
      {{"--log-level"}, "--log-level"},
      {{"--screenshot"}, "--screenshot"},
      {{"--screenshot-at"}, "--screenshot-at"},
      {{"--screenshot-at", "soon"}, "--screenshot-at"},
      {{"--screenshot-at", "-1"}, "--screenshot-at"},
      {{"--screenshot-at", "nan"}, "--screenshot-at"},
      {{"--screenshot-at", "inf"}, "--screenshot-at"},
      {{"--headless", "--screenshot", "x.png"}, "--screenshot"},
      {{"--players", "0"}, "--players"},
      {{"--players", "3"}, "--players"},
      {{"--players", "two"}, "--players"},
      {{"--players"}, "--players"},
      {{"--table", "3"}, "--table"},
      {{"--table", "-1"}, "--table"},
      {{"--table"}, "--table"},
      {{"--games", "0"}, "--games"},
      {{"--games", "-2"}, "--games"},
      {{"--games"}, "--games"},
      {{"--scene", ""}, "--scene"},
      {{"--content", ""}, "--content"},
      {{"--screenshot", ""}, "--screenshot"},
      {{"--window-size"}, "--window-size"},
      {{"--window-size", "800"}, "--window-size"},
      {{"--window-size", "800x"}, "--window-size"},
      {{"--window-size", "x600"}, "--window-size"},
      {{"--window-size", "0x600"}, "--window-size"},
      {{"--window-size", "800x-600"}, "--window-size"},
      {{"--window-size", "16385x600"}, "--window-size"},
      {{"--window-size", "800x600x2"}, "--window-size"},
      {{"--window-size", "800 x 600"}, "--window-size"},
      {{"--headless", "--window-size", "800x600"}, "--window-size"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ProgramOptions o;
    std::string error;
    // EXPECT rather than ASSERT, so one wrongly accepted row does not keep the later ones from
    // being tried.
    EXPECT_FALSE(ParseOptions(c.args, o, error));
    // A search for a part leaves the wording of the message free, and a mismatch prints the
    // message itself.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << "message: " << error;
  }
}

TEST(ParseOptions, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  // The list is written by hand and not taken from the parser. A failure prints the option that
  // the usage text lacks.
  for (const char* option : {"--headless", "--seed", "--frames", "--scene", "--content",
                             "--log-level", "--screenshot", "--screenshot-at", "--window-size",
                             "--autoplay", "--players", "--table", "--games", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
