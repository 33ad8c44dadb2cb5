// The portal run as a child process for tests and the benchmark: a fresh folder with its own
// certificates and database, `devportal serve --port 0` on 127.0.0.1, the address read from its
// first line, and SIGTERM at the end. The folder goes away with the object.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace devportal::testing {

struct RunResult {
  int exitStatus = -1;  // the exit code, or 128 + signal
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs the devportal program with these arguments to its end; `input` goes to standard input.
RunResult runDevportal(const std::vector<std::string>& args, const std::string& input = "");

class PortalProcess final {
 public:
  // Makes the folder and the certificates, then starts `serve` with --db, --cert and --port 0
  // followed by extraArgs. Nothing (and `error`) when it does not come up.
  static std::unique_ptr<PortalProcess> start(const std::vector<std::string>& extraArgs,
                                              std::string& error);
  // A folder with certificates and no server, for tests of the other commands.
  static std::unique_ptr<PortalProcess> prepare(std::string& error);
  ~PortalProcess();
  PortalProcess(const PortalProcess&) = delete;
  PortalProcess& operator=(const PortalProcess&) = delete;

  const std::string& url() const { return baseUrl; }  // https://127.0.0.1:PORT
  const std::string& folder() const { return dir; }
  std::string caFile() const { return dir + "/cert/ca.pem"; }
  std::string certDir() const { return dir + "/cert"; }
  std::string dbFile() const { return dir + "/portal.db"; }
  // Everything the server wrote to standard error so far.
  std::string serverLog() const;

  bool addUser(const std::string& nick, const std::string& password);
  // Starts `serve` again on the same folder after stop(), on a new free port.
  bool restart(const std::vector<std::string>& extraArgs, std::string& error) {
    return launch(extraArgs, error);
  }
  // SIGTERM, then waits (SIGKILL after 20 s); the exit status as runDevportal gives it.
  int stop();
  // Sends a signal without waiting.
  void signal(int signalNumber);
  // Waits for the end; -1 when it has not ended within timeoutMs.
  int waitForExit(int timeoutMs);

 private:
  PortalProcess() = default;
  bool launch(const std::vector<std::string>& extraArgs, std::string& error);

  std::string dir;
  std::string baseUrl;
  pid_t pid = -1;
  int exitStatus = -1;
};

}  // namespace devportal::testing
