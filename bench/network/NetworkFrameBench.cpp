// The HTTP client's share of the game's frames (not part of the tests): 200 requests started in
// one frame against the local portal, then carried to their answers, with the frames paced at
// 60 a second as the game's are. Each frame's CPU time (this thread's clock) is measured around
// the whole engine step of a world that holds only the integration host and its REST client, so
// it bounds the client's share from above: taking answers, TLS handshakes, adopting the
// certificate store (the client is made fresh for each run, so loading it is included), the
// routines that publish. The frame that starts the 200 requests counts their building too.
//
// Two runs are compared in one process: the client as the game installs it (a few requests at
// once, one connection opened at a time) and the same client told to start everything at once.
//
//   build/bench/network/bench_network [--requests N] [--operation createToken|getServerStatus]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/desktop/CurlHttpClient.h"
#include "integration/events/ServerStatusEvents.h"
#include "integration/events/TokenEvents.h"
#include "network/ServerStatus.h"
#include "network/Token.h"
#include "tests/network/PortalHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
  std::vector<double> frameMs;
  double startFrameMs = 0;
  double seconds = 0;
  int ok = 0, failed = 0;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

Figures RunOnce(const devportal::testing::PortalProcess& portal, int requests, bool paced,
                const std::string& operation) {
  Tovana::Network::Deployment d;
  d.productionHost = nettest::HostOf(portal.url());
  d.testHost = d.productionHost;
  nettest::NetworkHarness h({}, d);
  engine::desktop::CurlHttpOptions o;
  o.extraCaFile = portal.caFile();
  if (!paced) {
    o.maxActive = requests;
    o.maxStartsPerUpdate = requests;
    o.maxOpening = requests;
  }
  h.services().SetHttpClient(std::make_unique<engine::desktop::CurlHttpClient>(o));
  h.StartHome();

  Figures f;
  nettest::Published<Tovana::Network::Events::Token_CreateTokenEvent> created;
  nettest::Published<Tovana::Network::Events::ServerStatus_GetServerStatusEvent> status;
  auto published = [&] { return created.size() + status.size(); };
  const auto start = Clock::now();
  auto next = start;
  const double before = ThreadCpuMs();
  for (int i = 0; i < requests; ++i) {
    if (operation == "getServerStatus") {
      Tovana::Network::RestAPI::serverStatusService->GetServerStatus("t");
    } else {
      Tovana::Network::RestAPI::tokenService->CreateToken(nettest::kUuid);
    }
  }
  h.Step();
  f.startFrameMs = ThreadCpuMs() - before;
  while (published() < static_cast<std::size_t>(requests) &&
         Clock::now() - start < std::chrono::seconds(120)) {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    const double cpu = ThreadCpuMs();
    h.Step();
    f.frameMs.push_back(ThreadCpuMs() - cpu);
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const auto& r : created.responses)
    (r.eventStatus == Tovana::Network::Events::ServiceStatus::OK ? f.ok : f.failed)++;
  for (const auto& r : status.responses)
    (r.eventStatus == Tovana::Network::Events::ServiceStatus::OK ? f.ok : f.failed)++;
  return f;
}

void Print(const char* name, const Figures& f) {
  const double worst =
      std::max(f.startFrameMs,
               f.frameMs.empty() ? 0.0 : *std::max_element(f.frameMs.begin(), f.frameMs.end()));
  std::printf(
      "%-10s start frame %6.2f ms | later frames: median %5.3f, p99 %6.3f, max %7.2f ms CPU | "
      "worst %7.2f ms | %zu frames, %.2f s | %d OK, %d failed\n",
      name, f.startFrameMs, Quantile(f.frameMs, 0.5), Quantile(f.frameMs, 0.99),
      f.frameMs.empty() ? 0.0 : *std::max_element(f.frameMs.begin(), f.frameMs.end()), worst,
      f.frameMs.size(), f.seconds, f.ok, f.failed);
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 200;
  std::string operation = "createToken";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--requests") requests = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--operation") operation = argv[i + 1];
  }
  std::string error;
  // Enough workers that the portal is not what the figures measure.
  auto portal = devportal::testing::PortalProcess::start({"--threads", "256", "--quiet"}, error);
  if (!portal) {
    std::fprintf(stderr, "bench_network: the portal does not start: %s\n", error.c_str());
    return 1;
  }
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  std::printf("%d %s requests started in one frame, frames paced at 60 Hz\n", requests,
              operation.c_str());
  const Figures paced = RunOnce(*portal, requests, true, operation);
  const Figures all = RunOnce(*portal, requests, false, operation);
  Print("paced", paced);
  Print("all-at-once", all);
  const double pacedWorst =
      std::max(paced.startFrameMs, *std::max_element(paced.frameMs.begin(), paced.frameMs.end()));
  const double allWorst =
      std::max(all.startFrameMs, *std::max_element(all.frameMs.begin(), all.frameMs.end()));
  std::printf("worst frame, all-at-once / paced: %.1f\n", allWorst / pacedWorst);
  return 0;
}
