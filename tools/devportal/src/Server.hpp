// `devportal serve`: the HTTPS server. Routes the REST paths to the operations, the pages, the
// static files of the browser build and the fault control; applies pending faults; bounds
// request sizes; logs one line per request; stops cleanly on SIGINT or SIGTERM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devportal {

inline constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;

struct ServeOptions {
  std::string dbPath;
  std::string certDir;
  std::string bind = "127.0.0.1";
  int port = 0;  // 0: a free port, printed on the first line
  std::vector<std::string> appUuids;
  double tokenLifeSeconds = 3600;
  std::int64_t loginDelayMs = 500;
  // Workers; a kept connection holds one while it waits for its next request.
  int threads = 256;
  std::string webDir;  // served under /web/ when set
  bool quiet = false;
  std::int32_t signingConstant = 0;
};

// Runs until a signal stops it; the process's exit status.
int serve(const ServeOptions& options);

}  // namespace devportal
