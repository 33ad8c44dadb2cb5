// Choosing and installing the services of the broadcaster's integration for this run.
#include "app/NetworkSetup.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#if PAIRS_HAVE_DESKTOP_SERVICES
#include "engine/backend/desktop/CurlHttpClient.h"
#include "engine/backend/desktop/FileAnalytics.h"
#include "engine/backend/desktop/ProtectedCredentialStore.h"
#endif

namespace {

std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

Tovana::Network::Deployment InstallDeployment(engine::Engine& engine, const ProgramOptions& o,
                                              const std::string& contentDir) {
  Tovana::Network::Deployment d = Tovana::Network::ComposeDeployment(
      contentDir, o.deployment, Environment("PAIRS_PORTAL_URL"), Environment("PAIRS_PORTAL_CA"));
  Tovana::Network::Deployment::Install(d);
#if PAIRS_HAVE_DESKTOP_SERVICES
  engine::desktop::CurlHttpOptions http;
  http.extraCaFile = d.caFile;
  http.connectTimeoutMs = d.connectTimeoutMs;
  http.stallTimeoutMs = d.stallTimeoutMs;
  engine.services().SetHttpClient(std::make_unique<engine::desktop::CurlHttpClient>(http));
#endif
  // While a request is under way the frames go on, so that its answer is taken when it comes.
  engine::Engine* e = &engine;
  engine.AddWakeQuery([e] {
    return e->services().http().inFlight() > 0 ? 1.0 / 60 : std::numeric_limits<double>::infinity();
  });
  return d;
}

void InstallUserStores(engine::Engine& engine, const Tovana::Network::Deployment& d) {
#if PAIRS_HAVE_DESKTOP_SERVICES
  engine.services().SetCredentials(engine::desktop::OpenUserCredentials("pairs"));
  engine::desktop::FileAnalyticsOptions a;
  a.logPath = engine::desktop::UserStatePath("pairs", "analytics.jsonl");
  a.collectorUrl = d.analyticsCollector;
  a.outboxPath = engine::desktop::UserStatePath("pairs", "analytics-outbox.jsonl");
  auto sink = std::make_unique<engine::desktop::FileAnalytics>(a, engine.services());
  engine::desktop::FileAnalytics* analytics = sink.get();
  engine.services().SetAnalytics(std::move(sink));
  engine::Engine* e = &engine;
  // Moves the uploads on while this sink is the one installed.
  engine.AddSystem(engine::FramePhase::Services, [e, analytics] {
    if (&e->services().analytics() == analytics) analytics->Update();
  });
  // And wakes a still screen when a batch is due.
  engine.AddWakeQuery([e, analytics] {
    return &e->services().analytics() == analytics ? analytics->SecondsUntilDue()
                                                   : std::numeric_limits<double>::infinity();
  });
#else
  (void)engine;
  (void)d;
#endif
}
