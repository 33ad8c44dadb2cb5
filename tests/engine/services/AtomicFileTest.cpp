// The atomic file writer: whole files in place of old ones, a failed write (a file size limit, a
// full file system, a folder in the way) leaves the old file and no temporary behind, leftovers of
// a dead writer are cleaned up, and a writer killed at any moment leaves the old or the new content
// whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tests/support/TempContent.h"

namespace engine {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Temporaries(const std::string& path) {
  std::vector<std::string> out;
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string prefix = AtomicTempPrefix(path).substr(folder.size() + 1);
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

// Runs `body` in a child process (for limits and mounts that must not touch the test program)
// and gives what it returned: "" when all held, else what went wrong; "skip: ..." when the
// child could not set up what the case needs.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string result = body();
    (void)!write(fds[1], result.data(), result.size());
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "the child died";
  return result;
}

// Writes `next` over a file holding `old` where the write must fail, then checks the old file,
// the reason and the temporaries.
std::string ExpectFailedWriteKeeps(const std::string& path, const std::string& old,
                                   const std::string& next, const std::string& reason) {
  std::string error;
  if (WriteFileAtomically(path, next, &error)) return "the write succeeded";
  if (error.find(reason) == std::string::npos) return "unexpected reason: " + error;
  if (Read(path) != old) return "the old file changed";
  if (!Temporaries(path).empty()) return "a temporary file was left";
  return "";
}

TEST(AtomicFile, WritesWholeFilesInPlaceOfOldOnes) {
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/made/on/the/way/settings.json";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "first", &error)) << error;
  EXPECT_EQ(Read(path), "first");
  ASSERT_TRUE(WriteFileAtomically(path, "", &error)) << error;
  EXPECT_EQ(Read(path), "") << "an empty content is a content";
  ASSERT_TRUE(WriteFileAtomically(path, std::string(300000, 'x'), &error)) << error;
  EXPECT_EQ(Read(path).size(), 300000u);
  EXPECT_TRUE(Temporaries(path).empty());

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the user's settings are private by default";
  EXPECT_FALSE(WriteFileAtomically("", "x", &error));
  EXPECT_FALSE(WriteFileAtomically(dir.dir() + "/", "x", &error));
}

TEST(AtomicFile, LeftoversOfADeadWriterGoAtTheNextWrite) {
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/prefs.json";
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string prefix = AtomicTempPrefix(path);
  const std::string ofDead = prefix + std::to_string(dead) + "-1";
  const std::string ofOurs = prefix + std::to_string(getpid()) + "-999";
  const std::string ofLive = prefix + std::to_string(getppid()) + "-1";  // still writing
  for (const std::string& p : {ofDead, ofOurs, ofLive}) std::ofstream(p) << "half";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "whole", &error)) << error;
  EXPECT_EQ(Read(path), "whole");
  EXPECT_EQ(Temporaries(path), std::vector<std::string>{ofLive.substr(dir.dir().size() + 1)});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFile) {
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/prefs.json";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "old", &error)) << error;

  // The file size limit of the process (ulimit -f): the write itself fails.
  EXPECT_EQ(InChild([&] {
              signal(SIGXFSZ, SIG_IGN);
              rlimit limit{1024, 1024};
              if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no limit");
              return ExpectFailedWriteKeeps(path, "old", std::string(4096, 'n'), "File too large");
            }),
            "");

  // A folder where the file should be: the rename fails.
  const std::string folder = dir.dir() + "/taken";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::ofstream(folder + "/inside") << "old";
  EXPECT_FALSE(WriteFileAtomically(folder, "new", &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(Read(folder + "/inside"), "old");
  EXPECT_TRUE(Temporaries(folder).empty());
}

// A small tmpfs of its own, mounted in a private mount namespace of a child process: as root
// directly, else in a user namespace. Where neither is allowed (a locked-down container), the
// case is skipped and the size limit above stands in.
std::string WithSmallTmpfs(const std::string& mountPoint,
                           const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("skip: no mount namespace: ") + std::strerror(errno);
      }
      auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
      put("/proc/self/setgroups", "deny");
      put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
      return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
    }
    return body();
  });
}

TEST(AtomicFile, AFullFileSystemLeavesTheOldFileAndTheNextWriteWorks) {
  testsupport::TempContent dir;
  const std::string mountPoint = dir.dir() + "/small";
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  const std::string result = WithSmallTmpfs(mountPoint, [&]() -> std::string {
    const std::string path = mountPoint + "/pairs/preferences.json";
    const std::string old = "{\"window\": \"640x480\"}\n";
    std::string error;
    if (!WriteFileAtomically(path, old, &error)) return "first write: " + error;
    // Fill what is left.
    const std::string filler = mountPoint + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    std::string failed =
        ExpectFailedWriteKeeps(path, old, std::string(8192, 'n'), "No space left on device");
    if (!failed.empty()) return failed;
    unlink(filler.c_str());
    if (!WriteFileAtomically(path, "new", &error)) return "after freeing space: " + error;
    return Read(path) == "new" ? "" : "the new content is not there";
  });
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, "");
}

TEST(AtomicFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewContentWhole) {
  testsupport::TempContent dir;
  const std::string path = dir.dir() + "/prefs.json";
  // Large enough that a kill often lands inside a write or a sync.
  const std::string a(200000, 'a'), b(300000, 'b'), first = "first";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, first, &error)) << error;
  std::mt19937 random(7);
  int leftovers = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0;; ++i) WriteFileAtomically(path, i % 2 ? b : a, nullptr);
    }
    usleep(std::uniform_int_distribution<int>(0, 20000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = Read(path);
    ASSERT_TRUE(now == first || now == a || now == b)
        << "round " << round << ": " << now.size() << " bytes of a torn file";
    leftovers += !Temporaries(path).empty();
  }
  RecordProperty("kills_that_left_a_temporary", leftovers);
  ASSERT_TRUE(WriteFileAtomically(path, first, &error)) << error;
  EXPECT_TRUE(Temporaries(path).empty()) << "every dead writer's temporary is cleaned up";
  EXPECT_EQ(Read(path), first);
}

}  // namespace
}  // namespace engine
