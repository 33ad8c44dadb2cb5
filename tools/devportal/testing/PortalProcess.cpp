// The portal run as a child process for tests and the benchmark.
#include "PortalProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the devportal program as a child process, either to completion with captured output
// (runDevportal) or as a background server (PortalProcess). prepare makes a temporary folder with
// certificates, launch starts the server on it and learns its address from the first line printed,
// and start does both. Calling prepare and launch separately leaves room to add accounts in
// between. pid is positive while a child is waiting to be reaped; the destructor ends that child
// and then deletes the folder.
extern char** environ;

namespace devportal::testing {
namespace {

// The pointers lead into the strings of args, which must outlive the result and stay unchanged.
// The closing null is what exec and posix_spawn use to find the end.
std::vector<char*> argvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // Follows the shell's convention: a child ended by SIGTERM, signal 15, gives 143.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Reads until end of file, which arrives once every write end of the pipe is closed, or until an
// error other than an interrupted call.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string makeFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/devportal-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards. An
  // empty result tells prepare that it failed.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

RunResult runDevportal(const std::vector<std::string>& args, const std::string& input) {
  RunResult result;
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the child, apart from the dup2 copies on 0, 1 and 2. If
  // the child inherited in[1], it would hold its own standard input open and never see its end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> all{DEVPORTAL_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  auto argv = argvOf(all);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, DEVPORTAL_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc == 0 && !input.empty()) {
    // Small inputs and outputs only: the pipe buffers hold them without a deadlock.
    const ssize_t written = ::write(in[1], input.data(), input.size());
    (void)written;
  }
  ::close(in[1]);
  // The parent's copies of the child's pipe ends are closed by now. Without that readAll would
  // wait for ever, and a child reading its input to the end would too.
  result.out = readAll(out[0]);
  result.err = readAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  if (rc != 0) return result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = statusOf(status);
  return result;
}

std::unique_ptr<PortalProcess> PortalProcess::prepare(std::string& error) {
  // Created before the folder, so that on each failure below the destructor removes what was made.
  std::unique_ptr<PortalProcess> portal(new PortalProcess());
  portal->dir = makeFolder();
  if (portal->dir.empty()) {
    error = "cannot make a temporary folder";
    return nullptr;
  }
  const RunResult made = runDevportal({"make-cert", portal->certDir()});
  if (made.exitStatus != 0) {
    error = "make-cert failed: " + made.err;
    return nullptr;
  }
  return portal;
}

std::unique_ptr<PortalProcess> PortalProcess::start(const std::vector<std::string>& extraArgs,
                                                    std::string& error) {
  auto portal = prepare(error);
  if (!portal || !portal->launch(extraArgs, error)) return nullptr;
  return portal;
}

bool PortalProcess::launch(const std::vector<std::string>& extraArgs, std::string& error) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = "pipe";
    return false;
  }
  const std::string logPath = dir + "/server.log";
  // Port 0 lets the system pick a free port, so portals can run side by side. extraArgs come last,
  // and since serve keeps the last value of an option such as --port, a caller can override these.
  std::vector<std::string> all{DEVPORTAL_PROGRAM, "serve",   "--db",   dbFile(),
                               "--cert",          certDir(), "--port", "0"};
  all.insert(all.end(), extraArgs.begin(), extraArgs.end());
  auto argv = argvOf(all);
  // fork and exec rather than posix_spawn: the child asks to be ended with its parent, so a test
  // that crashes leaves no portal behind. Between the two only async-signal-safe calls.
  const pid_t child = ::fork();
  // argv and logPath were built before the fork because allocating memory in the child is not
  // async-signal-safe. Linux ties the death signal to the thread that forked, so that thread
  // should outlive the portal.
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // O_APPEND keeps the lines of an earlier launch in the same folder, and serverLog then returns
    // both runs.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(log, 2) < 0) {
      ::_exit(127);
    }
    ::execv(DEVPORTAL_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (child < 0) {
    ::close(out[0]);
    error = std::string("cannot start devportal: ") + std::strerror(errno);
    return false;
  }
  pid = child;
  // The first line, within 20 s (a loaded machine builds and tests in parallel).
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The remaining time is worked out again for each byte, so the 20 s cover the whole line. A
  // child that dies early closes the pipe, read returns 0, and the loop ends without waiting for
  // the deadline.
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char c;
    if (::read(out[0], &c, 1) != 1) break;
    line += c;
  }
  ::close(out[0]);
  const std::string prefix = "listening on ";
  // The prefix test comes first and fails on an empty line, which protects back(). The newline
  // test refuses a line cut off by the deadline.
  if (line.rfind(prefix, 0) != 0 || line.back() != '\n') {
    error = "the portal did not come up; first line \"" + line + "\"; log:\n" + serverLog();
    stop();
    return false;
  }
  baseUrl = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  return true;
}

PortalProcess::~PortalProcess() {
  // The server has its database and log in dir, so it must end before the folder goes.
  if (pid > 0) stop();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

std::string PortalProcess::serverLog() const {
  std::ifstream file(dir + "/server.log", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool PortalProcess::addUser(const std::string& nick, const std::string& password) {
  // The "-" makes add-user read the password from standard input, which keeps it off the command
  // line; the newline ends that line.
  return runDevportal({"add-user", "--db", dbFile(), nick, "-"}, password + "\n").exitStatus == 0;
}

void PortalProcess::signal(int signalNumber) {
  // The guard matters: pid is -1 after the child has been reaped, and kill with -1 would signal
  // every process it may reach.
  if (pid > 0) ::kill(pid, signalNumber);
}

int PortalProcess::waitForExit(int timeoutMs) {
  if (pid <= 0) return exitStatus;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Once reaped, the number may be given to another process, so it is forgotten at once. Later
      // calls return the stored exitStatus.
      pid = -1;
      exitStatus = statusOf(status);
      return exitStatus;
    }
    // A timeout leaves pid set, so the caller can wait again or call stop.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int PortalProcess::stop() {
  if (pid <= 0) return exitStatus;
  ::kill(pid, SIGTERM);
  // The portal gets 20 s to end by itself after SIGTERM. If that passes, SIGKILL follows and the
  // result is normally 128 + 9 = 137.
  if (waitForExit(20000) >= 0) return exitStatus;
  ::kill(pid, SIGKILL);
  return waitForExit(5000);
}

}  // namespace devportal::testing
