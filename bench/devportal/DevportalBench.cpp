// The portal under many concurrent TLS clients on loopback. The portal runs as its own process
// (as the game meets it); each client is a thread with its own libcurl handle that verifies the
// portal against its CA and keeps its connection. Two phases:
//   burst: every client opens a new connection at the same moment and asks for the server status;
//   mixed: every client, signed in beforehand, sends a run of mixed operations (reads, saves,
//          signed increments, ranks, a sign-in now and then) as fast as answers come.
// Reported: requests, errors, throughput, and latency percentiles overall and per operation.
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Deployment.hpp"
#include "HttpsClient.hpp"
#include "PortalProcess.hpp"

namespace {

using devportal::testing::answerRecord;
using devportal::testing::HttpsAnswer;
using devportal::testing::HttpsClient;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// One measured request. The operation is a plain pointer, so it must name text that outlives the
// client threads; the callers pass string literals.
struct Sample {
  const char* operation;
  double ms;
  bool ok;
};

// The signature an incrementCounter request carries: the signing constant XOR the session ticket,
// plus the increment. The sum is made unsigned so that it wraps instead of overflowing a signed
// integer: if the XOR gives 2147483647, an increment of 1 yields -2147483648.
std::int32_t signatureFor(std::int32_t ticket, std::int32_t increment) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(devportal::kDefaultSigningConstant ^ ticket) +
      static_cast<std::uint32_t>(increment));
}

// Success needs three things in turn: the transfer worked, the HTTP status is 200, and the body
// holds a record that does not report failure. A record without a status member counts as a
// success, since not every answer has to carry one.
bool answeredOk(const HttpsAnswer& answer) {
  if (answer.result != CURLE_OK || answer.status != 200) return false;
  const Json record = answerRecord(answer);
  if (!record.is_object()) return false;
  if (record.contains("status")) return record["status"] != "ERROR" && record["status"] != "fail";
  return true;
}

// Takes the values by copy because it sorts them. The index is the fraction of the count, rounded
// down and held to the last element: of 200 values, p50 reads index 100, and p100 would be index
// 200 but is held to 199, the maximum. No values give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index =
      std::min(values.size() - 1, static_cast<std::size_t>(p / 100.0 * values.size()));
  return values[index];
}

// Groups the samples by operation name; the map prints them in alphabetical order. Failed requests
// stay in the latencies as well as in the error count, so quick failures can pull the percentiles
// down.
void report(const char* phase, const std::vector<Sample>& samples, double seconds) {
  std::map<std::string, std::vector<double>> byOperation;
  std::vector<double> all;
  std::size_t errors = 0;
  for (const Sample& s : samples) {
    all.push_back(s.ms);
    byOperation[s.operation].push_back(s.ms);
    if (!s.ok) ++errors;
  }
  // Throughput is requests over the wall time of the whole phase, not over the sum of latencies,
  // because the clients overlap.
  std::printf("\n%s: %zu requests in %.2f s, %zu errors, %.0f requests/s\n", phase, all.size(),
              seconds, errors, static_cast<double>(all.size()) / seconds);
  std::printf("  %-18s %7s %9s %9s %9s\n", "operation", "count", "p50 ms", "p99 ms", "max ms");
  const auto row = [](const std::string& name, const std::vector<double>& v) {
    std::printf("  %-18s %7zu %9.2f %9.2f %9.2f\n", name.c_str(), v.size(), percentile(v, 50),
                percentile(v, 99), percentile(v, 100));
  };
  row("all", all);
  // With a single operation, as in the burst, its row would only repeat the "all" row.
  if (byOperation.size() > 1) {
    for (const auto& [name, values] : byOperation) row(name, values);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 200;
  int requests = 25;
  std::string threads;  // the portal's default unless given
  bool logins = true;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value matches no branch below and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--no-login")) {
      logins = false;
    } else if (!std::strcmp(argv[i], "--clients") && hasValue) {
      // Text that is not a number reads as 0 and is raised to 1, so there is at least one client.
      clients = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--requests") && hasValue) {
      requests = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--threads") && hasValue) {
      threads = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: bench_devportal [--clients N] [--requests N] [--threads N] "
                   "[--no-login]\n");
      return 2;
    }
  }
  std::string error;
  const auto portal = devportal::testing::PortalProcess::start(
      threads.empty() ? std::vector<std::string>{"--quiet"}
                      : std::vector<std::string>{"--quiet", "--threads", threads},
      error);
  if (!portal) {
    std::fprintf(stderr, "bench_devportal: %s\n", error.c_str());
    return 1;
  }
  constexpr int kAccounts = 8;
  // Clients share these accounts by number modulo 8, so with 200 clients each account is used by
  // 25 of them.
  for (int a = 0; a < kAccounts; ++a) portal->addUser("hrac" + std::to_string(a), "heslo-bench");
  std::printf("portal %s, %s worker threads; %d clients, %d mixed requests each\n",
              portal->url().c_str(), threads.empty() ? "default" : threads.c_str(), clients,
              requests);

  // Burst: new connections, all at once.
  std::vector<std::vector<Sample>> burst(static_cast<std::size_t>(clients));
  // One place more than there are clients: the main thread waits here too, so its clock starts
  // once every client is ready.
  std::barrier burstStart(clients + 1);
  std::vector<std::thread> pool;
  for (int c = 0; c < clients; ++c) {
    pool.emplace_back([&, c] {
      // Made before the barrier, so that the client's own setup stays out of the measured phase.
      HttpsClient client(portal->url(), portal->caFile());
      burstStart.arrive_and_wait();
      const HttpsAnswer answer =
          client.call("ServerStatus", "getServerStatus", Json{{"token", ""}});
      // Each thread writes only to its own element of the outer vector, which is already full
      // size, so no lock is needed.
      burst[static_cast<std::size_t>(c)].push_back(
          {"getServerStatus", answer.seconds * 1000.0, answeredOk(answer)});
    });
  }
  burstStart.arrive_and_wait();
  const auto burstBegin = Clock::now();
  for (std::thread& t : pool) t.join();
  const double burstSeconds = std::chrono::duration<double>(Clock::now() - burstBegin).count();
  // The joined threads must go before the next phase fills the pool: its loop joins every entry,
  // and joining a thread twice throws.
  pool.clear();

  // Mixed: each client signs in first (not measured), then runs its share of the mix.
  static const char* const kMix[] = {
      "getStatus",    "getServerStatus",  "getCounter",   "incrementCounter", "saveAppState",
      "getAppStates", "loadAppState",     "saveRank",     "getRanking",       "getAppConfig",
      "getStatus",    "incrementCounter", "loadAppState", "getServerStatus",  "saveAppState",
      "getCounter",   "getAppStates",     "saveRank",     "getStatus",        "login"};
  // The table sets the weights by repetition: of its 20 entries getStatus has three, while login,
  // getRanking and getAppConfig have one each.
  constexpr int kMixSize = sizeof kMix / sizeof kMix[0];
  std::vector<std::vector<Sample>> mixed(static_cast<std::size_t>(clients));
  std::vector<int> setupFailures(static_cast<std::size_t>(clients), 0);
  std::barrier mixedStart(clients + 1);
  for (int c = 0; c < clients; ++c) {
    pool.emplace_back([&, c] {
      HttpsClient client(portal->url(), portal->caFile());
      const std::string nick = "hrac" + std::to_string(c % kAccounts);
      // A member of an answer record, or the fallback when the answer has no such member.
      const auto member = [](const HttpsAnswer& answer, const char* object, const char* name,
                             auto fallback) {
        const Json record = answerRecord(answer);
        if (!record.is_object() || !record.contains(object) || !record[object].is_object()) {
          return fallback;
        }
        // The fallback also decides the type that is read: text for the token, a 32-bit integer
        // for the ticket.
        return record[object].value(name, fallback);
      };
      const HttpsAnswer created = client.call("Token", "createToken",
                                              Json{{"appUuid", devportal::kDefaultAppUuid},
                                                   {"posterEnabled", false},
                                                   {"closeButtonEnabled", false},
                                                   {"controllerEnabled", false}});
      const std::string token = member(created, "flashvars", "token", std::string());
      const Json loginData{{"token", token}, {"login", nick}, {"password", "heslo-bench"}};
      const HttpsAnswer signedIn = client.call("Token", "login", loginData);
      if (!answeredOk(signedIn)) {
        // A client that could not sign in is counted but carries on. Leaving here would keep the
        // barrier one arrival short, and the main thread and all other clients would wait forever.
        ++setupFailures[static_cast<std::size_t>(c)];
        std::fprintf(stderr, "sign-in failed: %s %ld %s\n", signedIn.error.c_str(), signedIn.status,
                     signedIn.body.c_str());
      }
      // The ticket is needed to sign the counter increments below. It stays 0 when the answer has
      // none.
      const std::int32_t ticket =
          member(client.call("AppConfig", "getAppConfig", Json{{"token", token}}), "flashvars",
                 "sessionTicket", std::int32_t{0});
      // Accounts repeat every 8 clients and slots every 10, so clients 3 and 43 share both account
      // hrac3 and slot 3.
      const int slot = c % 10;
      // Fills the slot before the run, because some clients reach loadAppState before their own
      // first saveAppState; client 6 even starts with it.
      client.call("AppState", "saveAppState",
                  Json{{"token", token},
                       {"slotNumber", slot},
                       {"metaData", "bench"},
                       {"data", Json::array({Json{{"name", "board"}, {"state", "start"}}})}});
      mixedStart.arrive_and_wait();

      for (int i = 0; i < requests; ++i) {
        // Each client starts one entry further on, so the operations overlap instead of coming in
        // waves. Client 18 sends getStatus, then login, then wraps to entry 0. With 25 requests a
        // client goes once through the table and repeats five entries.
        const char* op = kMix[(c + i) % kMixSize];
        // Sign-ins are replaced rather than dropped, so the number of requests stays the same with
        // --no-login.
        if (!logins && !std::strcmp(op, "login")) op = "getStatus";
        // The copy lets the branches compare text with ==. The samples keep op itself, which
        // points to a literal and outlives this loop.
        const std::string name = op;
        HttpsAnswer answer;
        if (name == "getStatus") {
          answer = client.call("Token", op, Json{{"token", token}});
        } else if (name == "login") {
          answer = client.call("Token", op, loginData);
        } else if (name == "getServerStatus") {
          answer = client.call("ServerStatus", op, Json{{"token", token}});
        } else if (name == "getAppConfig") {
          answer = client.call("AppConfig", op, Json{{"token", token}});
        } else if (name == "getCounter") {
          answer = client.call("Metric", op, Json{{"token", token}, {"key", "hry"}});
        } else if (name == "incrementCounter") {
          // The increment sent and the one passed to signatureFor must be the same number, as the
          // signature is computed from it.
          answer = client.call("Metric", op,
                               Json{{"key", "hry"},
                                    {"increment", 1},
                                    {"signature", signatureFor(ticket, 1)},
                                    {"token", token}});
        } else if (name == "saveAppState") {
          answer = client.call(
              "AppState", op,
              Json{{"token", token},
                   {"slotNumber", slot},
                   {"metaData", "kolo " + std::to_string(i)},
                   {"data",
                    Json::array({Json{{"name", "board"}, {"state", std::string(512, 'x')}}})}});
        } else if (name == "getAppStates") {
          answer = client.call("AppState", op, Json{{"token", token}});
        } else if (name == "loadAppState") {
          answer =
              client.call("AppState", op,
                          Json{{"token", token}, {"slotNumber", slot}, {"resourceName", "board"}});
        } else if (name == "saveRank") {
          answer = client.call("Ranking", op,
                               Json{{"token", token},
                                    {"slotNumber", 1},
                                    {"score", 10 * i},
                                    {"time", 0},
                                    {"finished", false},
                                    {"level", 0}});
        } else {
          // Only getRanking is left for this branch. A new name in kMix needs a branch of its own,
          // or it would be sent to the Ranking service.
          answer = client.call("Ranking", op, Json{{"token", token}});
        }
        mixed[static_cast<std::size_t>(c)].push_back(
            {op, answer.seconds * 1000.0, answeredOk(answer)});
      }
    });
  }
  // Released only when every client has finished its sign-in and first save, so none of that setup
  // counts in the measured time.
  mixedStart.arrive_and_wait();
  const auto mixedBegin = Clock::now();
  for (std::thread& t : pool) t.join();
  const double mixedSeconds = std::chrono::duration<double>(Clock::now() - mixedBegin).count();

  std::vector<Sample> burstAll, mixedAll;
  // The per-client lists are merged only after the threads are joined, when nothing writes to them
  // any more.
  for (const auto& s : burst) burstAll.insert(burstAll.end(), s.begin(), s.end());
  for (const auto& s : mixed) mixedAll.insert(mixedAll.end(), s.begin(), s.end());
  int failedSetups = 0;
  for (int f : setupFailures) failedSetups += f;
  report("burst (new TLS connections)", burstAll, burstSeconds);
  report("mixed (kept connections)", mixedAll, mixedSeconds);
  if (failedSetups > 0)
    std::printf("\n%d clients could not sign in before the run\n", failedSetups);
  // The exit code tells whether the portal stopped cleanly. Failed requests and sign-ins show up
  // only in the printed report.
  return portal->stop() == 0 ? 0 : 1;
}
