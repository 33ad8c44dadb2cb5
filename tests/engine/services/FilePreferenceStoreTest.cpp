// The desktop's preference file: where it lives, values across runs, what happens to a file that
// cannot be read (kept aside, never read when it is no regular file), a flush that fails, and the
// window settings kept as one of its values, taken over from the older window.json.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "engine/backend/desktop/DesktopServices.h"
#include "engine/backend/desktop/FilePreferenceStore.h"
#include "engine/backend/desktop/WindowSettings.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"
#include "tests/support/TempContent.h"

namespace engine::desktop {
namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives "", the
// same as an empty one, so this alone does not show that a file exists.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses lstat, which looks at the name itself and does not follow a link. The case that links to
// /dev/zero is thus checked by its link, and a link with no target would still count as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Sets an environment variable for the scope and restores it afterwards.
class EnvVar {
 public:
  // A null value removes the variable for the scope, which is how the tests stand for a variable
  // that is not set.
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied into a string before the change, because the pointer from getenv may stop being valid
    // once setenv or unsetenv runs.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Borrowed, not copied: the name has to outlive the scope. The tests pass string literals.
  const char* name_;
  // Empty when the variable was not set before, so the destructor removes it again instead of
  // leaving it set to an empty text.
  std::optional<std::string> old_;
};

TEST(PreferenceFile, PathFollowsXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/cfg", "/home/kid", "/cfg/pairs/preferences.json"},
      {"relative/cfg", "/home/kid", "/home/kid/.config/pairs/preferences.json"},  // ignored
      {nullptr, "/home/kid", "/home/kid/.config/pairs/preferences.json"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Both guards end with each row, so the environment is restored before the next one. In the
    // last row neither variable is set and the path comes back empty, with no folder guessed in
    // its place.
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(UserConfigPath("pairs", "preferences.json"), c.expected);
  }
}

TEST(PreferenceFile, ValuesLastAcrossRunsAndOnlyChangesAreWritten) {
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/pairs/preferences.json";
  {
    // The inner scope stands for one run of the program: its end destroys the store, and the store
    // opened after it has only the file to read from.
    FilePreferenceStore store(path);
    EXPECT_EQ(store.Get("user"), std::nullopt) << "no file yet: empty";
    store.Set("user", "Ema");
    store.Set("window", "{}");
    std::string error;
    ASSERT_TRUE(store.Flush(&error)) << error;
    // The erase and the new value come after the flush, so the file still holds "window" and lacks
    // "later" until the destructor writes.
    store.Erase("window");
    store.Set("later", "kept by the end of the run");
  }  // not flushed: written as the store goes
  FilePreferenceStore again(path);
  EXPECT_EQ(again.Get("user"), "Ema");
  EXPECT_EQ(again.Get("window"), std::nullopt);
  EXPECT_EQ(again.Get("later"), "kept by the end of the run");

  // The file is removed while the store keeps its values in memory. If the flush below wrote
  // anything, the file would be back.
  ASSERT_EQ(unlink(path.c_str()), 0);
  again.Set("user", "Ema");  // the same value: nothing changed
  EXPECT_TRUE(again.Flush(nullptr));
  EXPECT_FALSE(Exists(path)) << "a flush without changes writes nothing";
}

TEST(PreferenceFile, AFailedFlushKeepsTheValuesForTheNextTry) {
  testsupport::TempContent dir;
  // A regular file in place of the parent folder makes the flush fail even for root, which
  // permission bits would not do.
  dir.Write("blocked", "a file where the folder should be");
  FilePreferenceStore store(dir.dir() + "/blocked/preferences.json");
  store.Set("user", "Ema");
  std::string error;
  EXPECT_FALSE(store.Flush(&error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
  EXPECT_EQ(store.Get("user"), "Ema");
  ASSERT_EQ(unlink((dir.dir() + "/blocked").c_str()), 0);
  // No value is set again before this second flush, so it writes only if the failed one left the
  // changes marked as unsaved. A new store then reads them from the file, not from memory.
  ASSERT_TRUE(store.Flush(&error)) << error;
  EXPECT_EQ(FilePreferenceStore(dir.dir() + "/blocked/preferences.json").Get("user"), "Ema");
}

TEST(PreferenceFile, AFileThatCannotBeReadIsKeptAsideAndReadAsEmpty) {
  struct Case {
    const char* name;
    // Puts the unreadable thing at the given path; the reason is a part of the warning it must
    // cause.
    std::function<void(const std::string& path)> make;
    const char* reason;
  } cases[] = {
      {"garbage", [](const std::string& p) { std::ofstream(p) << "{\"user\": \"Em"; },
       "it is not JSON"},
      {"a value that is no text", [](const std::string& p) { std::ofstream(p) << "{\"n\": 1}"; },
       "is not a text"},
      {"too large",
       [](const std::string& p) {
         // One byte over the limit. Spaces alone are no JSON either, so finding "larger than" in
         // the warning shows that the size was what refused the file.
         std::ofstream(p) << std::string(kMaxSettingsFileBytes + 1, ' ');
       },
       "larger than"},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "a folder"},
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "it is a pipe, not a file"},
      {"/dev/zero", [](const std::string& p) { (void)!symlink("/dev/zero", p.c_str()); },
       "it is a device, not a file"},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so no earlier copy takes the ".unreadable" name and the expected
    // name stays the same.
    testsupport::TempContent dir;
    const std::string path = dir.dir() + "/preferences.json";
    c.make(path);
    // Made before the store, so that warnings logged while the store opens are counted too.
    LogCapture log;
    FilePreferenceStore store(path);
    EXPECT_EQ(store.Get("user"), std::nullopt) << c.name;
    EXPECT_EQ(log.CountContaining(c.reason, LogLevel::Warning), 1) << c.name;
    EXPECT_EQ(log.CountContaining(path + ".unreadable", LogLevel::Warning), 1) << c.name;
    EXPECT_TRUE(Exists(path + ".unreadable")) << c.name << ": kept";
    // The original name has to be free again: a folder left there would make the flush below fail.
    EXPECT_FALSE(Exists(path)) << c.name;
    store.Set("user", "Ema");
    std::string error;
    ASSERT_TRUE(store.Flush(&error)) << c.name << ": " << error;
  }

  // The first copy kept aside is never written over.
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/preferences.json";
  // No Get is called on these two stores: creating and destroying one is enough to move the
  // damaged file aside. The second finds ".unreadable" taken and uses "-2".
  std::ofstream(path) << "first damage";
  { FilePreferenceStore first(path); }
  std::ofstream(path) << "second damage";
  { FilePreferenceStore second(path); }
  EXPECT_EQ(Read(path + ".unreadable"), "first damage");
  EXPECT_EQ(Read(path + ".unreadable-2"), "second damage");
}

TEST(WindowSettingsValue, ReadsBackAndBadValuesAreIgnored) {
  MemoryPreferenceStore store;
  SaveWindowSettings(store, {640, 480, true});
  WindowSettings s;
  ASSERT_TRUE(LoadWindowSettings(store, s));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.fullscreen);
  // Compared as exact text, so the order of the keys and the lack of spaces are part of the
  // format.
  EXPECT_EQ(store.Get("window"), R"({"width":640,"height":480,"fullscreen":true})")
      << "the format window.json had";

  // The JSON objects each break one rule: no height, a width that is a text, one too small, a
  // negative one, a fraction, and 1e12, which does not fit a 32-bit int.
  const char* bad[] = {"",
                       "not json",
                       "[]",
                       R"({"width": 640})",
                       R"({"width": "640", "height": 480})",
                       R"({"width": 2, "height": 480})",
                       R"({"width": -640, "height": 480})",
                       R"({"width": 640.5, "height": 480})",
                       R"({"width": 1e12, "height": 480})"};
  for (const char* text : bad) {
    // The starting width 1 occurs in none of the texts, so a parser that stored a value before
    // failing would show. For {"width": 640}, storing the width before missing the height would
    // leave 640 here.
    WindowSettings unchanged{1, 2, false};
    EXPECT_FALSE(ParseWindowSettings(text, unchanged)) << text;
    EXPECT_EQ(unchanged.width, 1) << text;
  }
  EXPECT_FALSE(LoadWindowSettings(MemoryPreferenceStore(), s)) << "nothing stored";
}

TEST(WindowSettingsValue, TheSizeInAnOlderWindowJsonIsTakenOver) {
  testsupport::TempContent dir;
  // The old file lies in the same folder as the store's file. Opening the store has to find it
  // there, as its path is not passed.
  dir.Write("pairs/window.json", "{\"width\":800,\"height\":600,\"fullscreen\":false}\n");
  const std::string path = dir.dir() + "/pairs/preferences.json";
  WindowSettings s;
  {
    auto store = OpenUserPreferences("pairs", path);
    ASSERT_TRUE(LoadWindowSettings(*store, s));
    EXPECT_EQ(s.width, 800);
    SaveWindowSettings(*store, {1024, 768, false});
  }
  EXPECT_TRUE(Exists(dir.dir() + "/pairs/window.json")) << "the old file is left alone";
  // Both files now hold a size, 800 in the old one and 1024 in the store. Reading 1024 shows that
  // opening again does not import over a stored value.
  auto later = OpenUserPreferences("pairs", path);
  ASSERT_TRUE(LoadWindowSettings(*later, s));
  EXPECT_EQ(s.width, 1024) << "a size in the store wins over the old file";

  // A damaged or strange old file is not taken; a FIFO is not even opened for long.
  MemoryPreferenceStore fresh;
  dir.Write("damaged.json", "{\"width\":");
  EXPECT_FALSE(ImportLegacyWindowSettings(fresh, dir.dir() + "/damaged.json"));
  const std::string fifo = dir.dir() + "/fifo.json";
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LogCapture log;
  EXPECT_FALSE(ImportLegacyWindowSettings(fresh, fifo));
  EXPECT_EQ(log.CountContaining("it is a pipe, not a file", LogLevel::Warning), 1);
  // Covers both refused imports: neither may leave a partial value behind.
  EXPECT_EQ(fresh.Get("window"), std::nullopt);
}

}  // namespace
}  // namespace engine::desktop
