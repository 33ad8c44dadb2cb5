// Whole-file reading: regular files only (a pipe or a device is refused at once instead of
// blocking or filling memory), and a size limit per kind of file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/File.h"
#include "tests/support/TempContent.h"

using namespace engine;

TEST(FileRead, OnlyRegularFilesWithinTheirLimitAreRead) {
  testsupport::TempContent dir;
  dir.Write("ten.txt", "0123456789");
  dir.Write("empty.txt", "");
  std::filesystem::create_directory(dir.dir() + "/folder");
  ASSERT_EQ(::mkfifo((dir.dir() + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.dir() + "/ten.txt", dir.dir() + "/link.txt");
  struct Case {
    std::string path;
    std::size_t limit;
    const char* reason;  // null: read
  } cases[] = {
      {dir.dir() + "/ten.txt", 10, nullptr},
      {dir.dir() + "/link.txt", 10, nullptr},
      {dir.dir() + "/empty.txt", 0, nullptr},
      {dir.dir() + "/ten.txt", 9, "the file is larger than 9 bytes"},
      {dir.dir() + "/folder", kMaxFileBytes, "it is a folder, not a file"},
      // Would block for a writer forever if opened the ordinary way.
      {dir.dir() + "/pipe", kMaxFileBytes, "it is a pipe, not a file"},
      // Would be read until memory runs out.
      {"/dev/zero", kMaxSettingsFileBytes, "it is a device, not a file"},
      {"/dev/null", kMaxSettingsFileBytes, "it is a device, not a file"},
      {dir.dir() + "/missing", kMaxFileBytes, "cannot open it (No such file or directory)"},
      // A file where a folder should be: nothing is there either.
      {dir.dir() + "/file/missing", kMaxFileBytes, "cannot open it (Not a directory)"},
  };
  dir.Write("file", "x");
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    std::string text, error, textError;
    bool missing = true;
    const bool read = ReadFileBytes(c.path, bytes, &error, c.limit, &missing);
    EXPECT_EQ(missing, c.path.find("/missing") != std::string::npos) << c.path;
    EXPECT_EQ(ReadFileText(c.path, text, &textError, c.limit), read) << c.path;
    if (!c.reason) {
      EXPECT_TRUE(read) << c.path << ": " << error;
      EXPECT_EQ(bytes.size(), c.limit) << c.path;
      EXPECT_EQ(text, std::string(bytes.begin(), bytes.end()));
    } else {
      EXPECT_FALSE(read) << c.path;
      EXPECT_EQ(error, c.reason) << c.path;
      EXPECT_EQ(textError, c.reason) << c.path;
    }
  }
}

TEST(FileRead, AContentFileThatIsAPipeIsAnErrorNotAHang) {
  testsupport::TempContent dir;
  std::filesystem::create_directories(dir.dir() + "/config");
  ASSERT_EQ(::mkfifo((dir.dir() + "/config/game.json").c_str(), 0600), 0);
  const std::string oldRoot = AssetStore::Root();
  AssetStore::SetRoot(dir.dir());
  std::string text, error;
  EXPECT_FALSE(AssetStore::ReadText("config/game.json", text, &error));
  EXPECT_NE(error.find("config/game.json: it is a pipe, not a file"), std::string::npos) << error;
  AssetStore::SetRoot(oldRoot);
}
