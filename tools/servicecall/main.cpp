// servicecall: runs one operation of the broadcaster's REST services through the game's own
// client (the engine, the integration host with its REST client, the deployment, the libcurl
// client) and prints the publication it caused as one JSON line:
//   {"hub":"Token_GetStatusEvent","type":"GET_STATUS","response":{"eventStatus":"OK",...}}
// A call that publishes nothing (network services off, an answer that cannot be used) prints
// {"published":false,"reason":"..."}. Exit status 0 for both, 2 for a wrong command line, 1 when
// the program cannot run at all.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/desktop/CurlHttpClient.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Register.h"
#include "integration/Vilmo.h"
#include "integration/events/AppConfigEvents.h"
#include "integration/events/AppStateEvents.h"
#include "integration/events/MetricEvents.h"
#include "integration/events/RankingEvents.h"
#include "integration/events/ServerStatusEvents.h"
#include "integration/events/TokenEvents.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Deployment.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/RestAPI.h"
#include "network/ServerStatus.h"
#include "network/Token.h"

namespace {

namespace E = Tovana::Network::Events;
namespace N = Tovana::Network;
using Json = nlohmann::ordered_json;
using N::RestAPI;

// Holds only this program's own options; Usage() and --help print the text of
// DeploymentUsageText() after it. A new operation touches three places: a line here, a Payload
// overload for its response type above Listen, and a branch in main that checks the arguments,
// listens and then calls the service.
constexpr const char* kUsage =
    "usage: servicecall [options] OPERATION ARGS...\n"
    "operations (arguments in this order):\n"
    "  createToken UUID                 getStatus TOKEN          killToken TOKEN\n"
    "  login USER PASSWORD TOKEN        (PASSWORD '-': one line from standard input)\n"
    "  getAppStates TOKEN               saveAppState SLOT META NAME=STATE... TOKEN\n"
    "  loadAppState SLOT RESOURCE TOKEN removeAppState SLOT TOKEN\n"
    "  getRanking TOKEN                 saveRank SLOT SCORE TOKEN\n"
    "  getCounter KEY TOKEN             incrementCounter KEY INCREMENT TOKEN\n"
    "  getServerStatus TOKEN            getAppConfig TOKEN\n"
    "options:\n"
    "  --content DIR           the content folder (default: next to the program)\n"
    "  --token T               the client's current token before the call\n"
    "  --session-ticket N      the session ticket before the call (signs increments)\n"
    "  --wait SECONDS          how long to wait for the answer (default 60)\n"
    "  --log-level LEVEL       info, warning (the default), error or none\n";

// An absent string becomes null and an empty one stays "", so the key is printed either way and a
// reader can tell the two apart.
Json Optional(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

const char* StatusName(E::ServiceStatus s) {
  switch (s) {
    case E::ServiceStatus::OK:
      return "OK";
    case E::ServiceStatus::ERROR:
      return "ERROR";
    case E::ServiceStatus::NETWORK_ERROR:
      return "NETWORK_ERROR";
    case E::ServiceStatus::HTTP_ERROR:
      return "HTTP_ERROR";
  }
  // Reached only by a value outside the four cases. There is no default label, so a compiler that
  // checks switches over enums can point out a newly added status.
  return "?";
}

// ---- Every payload with its fields in their order ----

Json Payload(const E::Token_CreateTokenEvent::Response& r) {
  // A braced list of pairs that start with a string becomes a JSON object, and ordered_json prints
  // the keys as they are written here. Reordering these lines changes the output.
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"token", Optional(r.token)},
          {"sessionCreated", Optional(r.sessionCreated)},
          {"error", r.error},
          {"code", r.code}};
}
template <class R>
Json StatusOnly(const R& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"error", r.error},
          {"code", r.code}};
}
// These thin overloads let Listen write Payload(r) for every hub and leave the choice of layout to
// the response type.
Json Payload(const E::Token_GetStatusEvent::Response& r) { return StatusOnly(r); }
Json Payload(const E::Token_KillTokenEvent::Response& r) { return StatusOnly(r); }
Json Payload(const E::Token_LoginEvent::Response& r) { return StatusOnly(r); }
// Has the same four fields as StatusOnly, but with code ahead of error. The order shows in the
// output, so the two templates are not interchangeable.
template <class R>
Json StatusCodeError(const R& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"code", r.code},
          {"error", r.error}};
}
Json Payload(const E::AppState_GetAppStatesEvent::Response& r) {
  // Stays null when the response has no slot list. A list that is present but empty prints as []
  // instead.
  Json slots = nullptr;
  if (r.slots) {
    slots = Json::array();
    for (const auto& s : *r.slots)
      slots.push_back({{"slotNumber", s.slotNumber}, {"metadata", s.metadata}});
  }
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"slots", slots},
          {"code", r.code},
          {"error", r.error}};
}
Json Payload(const E::AppState_LoadAppStateEvent::Response& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"state", Optional(r.state)},
          {"code", r.code},
          {"error", r.error}};
}
Json Payload(const E::AppState_SaveAppStateEvent::Response& r) { return StatusCodeError(r); }
Json Payload(const E::AppState_RemoveAppStateEvent::Response& r) { return StatusCodeError(r); }
Json Payload(const E::Ranking_GetRankingEvent::Response& r) { return StatusCodeError(r); }
Json Payload(const E::Ranking_SaveRankEvent::Response& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"credit", r.credit},
          {"code", r.code},
          {"error", r.error}};
}
Json Payload(const E::Metric_GetCounterEvent::Response& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"key", Optional(r.key)},
          {"count", r.count},
          {"code", r.code},
          {"error", r.error}};
}
Json Payload(const E::Metric_IncrementCounterEvent::Response& r) { return StatusCodeError(r); }
Json Payload(const E::ServerStatus_GetServerStatusEvent::Response& r) {
  Json when = nullptr;
  // Fields are padded to a fixed width, so hour 9, minute 5, second 2 and millisecond 41 end the
  // text with T09:05:02.041. No zone is added, and snprintf cuts the text to the buffer if odd
  // values make it too long.
  if (r.dateTime) {
    char text[64];
    const E::LocalDateTime& t = *r.dateTime;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    when = text;
  }
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"milliseconds", r.milliseconds},
          {"dateTime", when},
          {"code", r.code},
          {"error", r.error}};
}
// Fields passed through Optional print as null when absent. The numbers and flags have no absent
// form and print whatever the response holds, so read eventStatus before relying on them.
Json Payload(const E::AppConfig_GetAppConfigEvent::Response& r) {
  return {{"eventStatus", StatusName(r.eventStatus)},
          {"status", r.status},
          {"config", Optional(r.config)},
          {"urnServiceUrl", Optional(r.urnServiceUrl)},
          {"appUrnPath", Optional(r.appUrnPath)},
          {"token", Optional(r.token)},
          {"sessionTicket", r.sessionTicket},
          {"applicationName", Optional(r.applicationName)},
          {"applicationVersion", Optional(r.applicationVersion)},
          {"saveStateEnabled", r.saveStateEnabled},
          {"saveScoreEnabled", r.saveScoreEnabled},
          {"saveStateMaxSlots", r.saveStateMaxSlots},
          {"playerName", Optional(r.playerName)},
          {"playerGender", Optional(r.playerGender)},
          {"playerLogged", r.playerLogged},
          {"playerId", r.playerId},
          {"code", r.code},
          {"error", r.error}};
}

// The one publication of the call, as its line.
std::optional<Json> gLine;

// Payload(r) is resolved when the template is instantiated for a hub, but the overloads live in
// this unnamed namespace, which argument-dependent lookup does not search for the event types.
// They must therefore stay declared above this template. The lambda keeps hub and type as bare
// pointers, so pass string literals or other text that outlives the listener.
template <class Hub>
void Listen(const char* hub, const char* type) {
  Hub::AddEventListener(typename Hub::Type{},
                        typename Hub::Listener(&gLine, [hub, type](const auto& r) {
                          // Overwrites any earlier line, so if a hub publishes twice before main
                          // looks, the later one is printed.
                          gLine = Json{{"hub", hub}, {"type", type}, {"response", Payload(r)}};
                        }));
}

// Accepts a decimal number only if it fills the whole string: "-5" passes, "12x" fails because x
// is left over, and "2147483648" fails as out of range. A leading plus sign or space fails too.
// For "12x" the 12 is still written to out, so use out only after a true result.
bool Int32(const std::string& s, std::int32_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Looks beside the real program file, not beside the path it was called by, and takes that folder
// only if it has a scenes folder inside. Otherwise the relative name is returned and depends on
// the current directory.
std::string DefaultContentDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && std::filesystem::exists(exe.parent_path() / "content" / "scenes")) {
    return (exe.parent_path() / "content").string();
  }
  return "content";
}

// Writes to standard error so that standard output carries nothing but the JSON line, and returns
// the exit status so that main can write `return Usage(...)`.
int Usage(const std::string& problem) {
  std::cerr << "servicecall: " << problem << "\n"
            << kUsage << Tovana::Network::DeploymentUsageText();
  return 2;
}

// The host object of the content's home scene (the scene fields of the host and its client).
std::optional<nlohmann::json> HostOf(const std::string& contentDir) {
  std::ifstream in(contentDir + "/scenes/1 Home.json");
  // With exceptions turned off, a missing or malformed file gives a discarded value. That is not
  // an object, so it ends as nullopt like a scene without objects.
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (!scene.is_object() || !scene.contains("objects")) return std::nullopt;
  for (const auto& o : scene["objects"]) {
    if (!o.is_object() || !o.contains("components")) continue;
    for (const auto& c : o["components"]) {
      // The first object with such a component wins, and the whole object is copied, including its
      // other components and their fields.
      if (c.is_object() && c.value("type", "") == "Vilmo") return o;
    }
  }
  return std::nullopt;
}

// A scratch content folder holding only the home scene with the host; removed at the end.
class ScratchContent final {
 public:
  // A failure leaves dir_ empty instead of throwing from here, and main checks for that before it
  // goes on.
  explicit ScratchContent(const nlohmann::json& host) {
    std::string pattern = (std::filesystem::temp_directory_path() / "servicecall-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern itself, so the name can be copied only after the
    // call succeeds.
    if (mkdtemp(pattern.data())) dir_ = pattern;
    if (dir_.empty()) return;
    std::filesystem::create_directories(dir_ + "/scenes");
    // Each stream is a temporary that is flushed and closed at the end of its statement, so both
    // scenes are on disk before the engine reads them. The file names must match the build list in
    // main, which gives them without .json.
    std::ofstream(dir_ + "/scenes/0 Startup.json") << R"({"objects":[]})";
    std::ofstream(dir_ + "/scenes/1 Home.json") << nlohmann::json{{"objects", {host}}}.dump();
  }
  ~ScratchContent() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  N::DeploymentOptions deployment;
  std::string contentDir, logLevel = "warning";
  std::optional<std::string> token;
  std::optional<std::int32_t> ticket;
  double waitSeconds = 60;
  std::size_t i = 0;
  // Options end at the first argument that does not start with "--", which becomes the operation.
  // Whatever follows it is left alone, so an increment of "-5" or a token that begins with dashes
  // arrives unchanged.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      std::cout << kUsage << Tovana::Network::DeploymentUsageText();
      return 0;
    }
    // Every option except --help takes the next argument as its value, even one that starts with
    // "--". An unknown option in last place is therefore reported as lacking a value.
    if (i + 1 >= args.size()) return Usage("missing value after " + a);
    const std::string v = args[++i];
    std::string error;
    std::int32_t n = 0;
    // Deployment options are tried first, so a name they claim never reaches the branches below.
    if (N::IsDeploymentOption(a)) {
      if (!N::ApplyDeploymentOption(a, v, deployment, &error)) return Usage(error);
    } else if (a == "--content") {
      contentDir = v;
    } else if (a == "--token") {
      token = v;
    } else if (a == "--session-ticket") {
      if (!Int32(v, n)) return Usage("--session-ticket takes a 32-bit whole number");
      ticket = n;
    } else if (a == "--wait") {
      char* end = nullptr;
      waitSeconds = std::strtod(v.c_str(), &end);
      // Rejects input with no number, text after the number, zero and negatives. Writing the test
      // as !(x > 0) also turns away NaN, which `x <= 0` would let through.
      if (end == v.c_str() || *end != '\0' || !(waitSeconds > 0))
        return Usage("--wait takes seconds");
    } else if (a == "--log-level") {
      logLevel = v;
    } else {
      return Usage("unknown option: " + a);
    }
  }
  if (i >= args.size()) return Usage("no operation");
  const std::string op = args[i++];
  // For `saveRank 1 500 T` this holds "1", "500" and "T"; the branches index it from 0.
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

  engine::LogLevel level;
  if (!engine::Log::ParseLevel(logLevel, level)) return Usage("unknown log level " + logLevel);
  engine::Log::SetConsoleLevel(level);
  if (contentDir.empty()) contentDir = DefaultContentDir();
  // The given content folder supplies the host object and the deployment, while the engine itself
  // runs on the scratch copy.
  const std::optional<nlohmann::json> host = HostOf(contentDir);
  if (!host) {
    std::cerr << "servicecall: no integration host in " << contentDir << "/scenes/1 Home.json\n";
    return 1;
  }
  // An unset variable and an empty one both come out as "".
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  const N::Deployment d =
      N::ComposeDeployment(contentDir, deployment, env("PAIRS_PORTAL_URL"), env("PAIRS_PORTAL_CA"));
  // Installed before the engine is built and the home scene loads, so the host starts with it in
  // place.
  N::Deployment::Install(d);
  // Declared before the engine, and so destroyed after it: the folder exists for as long as the
  // engine does. Returning from main matters here, because exit() would skip the destructor and
  // leave the folder behind.
  ScratchContent scratch(*host);
  if (scratch.dir().empty()) {
    std::cerr << "servicecall: cannot make a scratch folder\n";
    return 1;
  }

  engine::Engine::Options eo;
  eo.contentDir = scratch.dir();
  eo.buildList = {"0 Startup", "1 Home"};
  engine::Engine engine(eo);
  engine::desktop::CurlHttpOptions http;
  http.extraCaFile = d.caFile;
  http.connectTimeoutMs = d.connectTimeoutMs;
  http.stallTimeoutMs = d.stallTimeoutMs;
  auto client = std::make_unique<engine::desktop::CurlHttpClient>(http);
  // Has to come before the move below, which leaves `client` null.
  client->WaitForTrust();
  engine.services().SetHttpClient(std::move(client));
  RegisterIntegrationTypes();
  // Starts before the scene loads, so errors from start-up are captured too and can become the
  // reason printed at the end.
  engine::LogCapture log;
  engine.world().scenes().Load("1 Home");
  // One frame runs before the services are looked at and before the token and ticket are set, so
  // the values from the command line replace whatever that frame left.
  engine.Step(1.0f / 60, {});
  if (token) RestAPI::SetToken(*token);
  if (ticket) RestAPI::SetSessionTicket(*ticket);

  // The operation, its hub, and its arguments in the order of its request.
  auto need = [&](std::size_t n) { return rest.size() == n; };
  auto bad = [&](const char* form) { return Usage(op + " takes " + form); };
  std::int32_t a = 0, b = 0;
  // The token service stands for the whole set: when it is present, the branches below use the
  // other services as well.
  const bool services = RestAPI::tokenService.get() != nullptr;
  auto reasonNoServices = [] {
    return std::string(Tovana::Vilmo::NetworkServices() ==
                               Tovana::Vilmo::NetworkServicesStatus::DISABLED
                           ? "network services are disabled"
                           : "the REST client has no services (the UUID is not valid)");
  };
  // Comes before the operation is examined, so without services the outcome is this line and
  // status 0 whatever was asked.
  if (!services) {
    std::cout << Json{{"published", false}, {"reason", reasonNoServices()}}.dump() << "\n";
    return 0;
  }
  if (op == "createToken") {
    if (!need(1)) return bad("UUID");
    // Each branch listens before it calls, so a publication made during the call itself is caught
    // and the wait loop is not entered.
    Listen<E::Token_CreateTokenEvent>("Token_CreateTokenEvent", "CREATE_TOKEN");
    RestAPI::tokenService->CreateToken(rest[0]);
  } else if (op == "getStatus") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::Token_GetStatusEvent>("Token_GetStatusEvent", "GET_STATUS");
    RestAPI::tokenService->GetStatus(rest[0]);
  } else if (op == "killToken") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::Token_KillTokenEvent>("Token_KillTokenEvent", "KILL_TOKEN");
    RestAPI::tokenService->KillToken(rest[0]);
  } else if (op == "login") {
    if (!need(3)) return bad("USER PASSWORD TOKEN");
    std::string password = rest[1];
    // Reading from standard input keeps the password off the command line. An empty line counts as
    // an empty password, while input that ends without a line is a usage error.
    if (password == "-" && !std::getline(std::cin, password))
      return bad("a password on standard input");
    Listen<E::Token_LoginEvent>("Token_LoginEvent", "LOGIN");
    RestAPI::tokenService->Login({rest[0], password}, rest[2]);
  } else if (op == "getAppStates") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::AppState_GetAppStatesEvent>("AppState_GetAppStatesEvent", "GET_APP_STATES");
    RestAPI::appStateService->GetAppStates(rest[0]);
  } else if (op == "saveAppState") {
    // The one operation with a variable count: slot, metadata, at least one pair and the token
    // make four. The size test comes first so that rest[0] exists when it is parsed.
    if (rest.size() < 4 || !Int32(rest[0], a)) return bad("SLOT META NAME=STATE... TOKEN");
    std::vector<N::Data::StateData> states;
    // Stops one short of the end because the last argument is the token. With `0 m a=1 b=x=y T` it
    // visits indexes 2 and 3 and, splitting at the first '=', gives a with 1 and b with x=y.
    // Repeated names are kept as separate entries in their order.
    for (std::size_t k = 2; k + 1 < rest.size(); ++k) {
      const std::size_t eq = rest[k].find('=');
      if (eq == std::string::npos) return bad("SLOT META NAME=STATE... TOKEN");
      states.push_back({rest[k].substr(0, eq), rest[k].substr(eq + 1)});
    }
    Listen<E::AppState_SaveAppStateEvent>("AppState_SaveAppStateEvent", "SAVE_APP_STATE");
    RestAPI::appStateService->SaveAppState(a, rest[1], states, rest.back());
  } else if (op == "loadAppState") {
    if (!need(3) || !Int32(rest[0], a)) return bad("SLOT RESOURCE TOKEN");
    Listen<E::AppState_LoadAppStateEvent>("AppState_LoadAppStateEvent", "LOAD_APP_STATE");
    RestAPI::appStateService->LoadAppState(a, rest[1], rest[2]);
  } else if (op == "removeAppState") {
    if (!need(2) || !Int32(rest[0], a)) return bad("SLOT TOKEN");
    Listen<E::AppState_RemoveAppStateEvent>("AppState_RemoveAppStateEvent", "REMOVE_APP_STATE");
    RestAPI::appStateService->RemoveAppState(a, rest[1]);
  } else if (op == "getRanking") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::Ranking_GetRankingEvent>("Ranking_GetRankingEvent", "GET_RANKING");
    RestAPI::rankingService->GetRanking(rest[0]);
  } else if (op == "saveRank") {
    if (!need(3) || !Int32(rest[0], a) || !Int32(rest[1], b)) return bad("SLOT SCORE TOKEN");
    Listen<E::Ranking_SaveRankEvent>("Ranking_SaveRankEvent", "SAVE_RANK");
    RestAPI::rankingService->SaveRank(a, b, rest[2]);
  } else if (op == "getCounter") {
    if (!need(2)) return bad("KEY TOKEN");
    Listen<E::Metric_GetCounterEvent>("Metric_GetCounterEvent", "GET_COUNTER");
    RestAPI::metricService->GetCounter(rest[0], rest[1]);
  } else if (op == "incrementCounter") {
    // The increment is the middle argument, and negative values pass this check.
    if (!need(3) || !Int32(rest[1], a)) return bad("KEY INCREMENT TOKEN");
    Listen<E::Metric_IncrementCounterEvent>("Metric_IncrementCounterEvent", "INCREMENT_COUNTER");
    RestAPI::metricService->IncrementCounter(rest[0], a, rest[2]);
  } else if (op == "getServerStatus") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::ServerStatus_GetServerStatusEvent>("ServerStatus_GetServerStatusEvent",
                                                 "GET_SERVER_STATUS");
    RestAPI::serverStatusService->GetServerStatus(rest[0]);
  } else if (op == "getAppConfig") {
    if (!need(1)) return bad("TOKEN");
    Listen<E::AppConfig_GetAppConfigEvent>("AppConfig_GetAppConfigEvent", "GET_APP_CONFIG");
    RestAPI::appConfigService->GetAppConfig(rest[0]);
  } else {
    return Usage("unknown operation: " + op);
  }

  // A steady clock is unaffected by changes to the system time, and the double duration allows
  // waits such as 0.5.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  // Ends on a publication, on the deadline, or as soon as no request is in flight. The last case
  // means a call that sent nothing is reported at once instead of after the full wait.
  while (!gLine && engine.services().http().inFlight() > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Each pass advances the engine by 1/60 s after a sleep of only about 2 ms, so engine time can
    // run well ahead of real time. That is why the deadline is not counted in frames.
    engine.Step(1.0f / 60, {});
  }
  if (gLine) {
    // Indent -1 keeps the output on one line, and the replace handler swaps invalid UTF-8 from the
    // server for the replacement character where the default would throw.
    std::cout << gLine->dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
  }
  // Nothing published: the guard, an unusable answer, or no answer in time. The last error of
  // the log says which.
  std::string reason = engine.services().http().inFlight() > 0 ? "no answer within the wait"
                                                               : "nothing was published";
  // Each error overwrites the one before, so the last stands, and it also takes the place of the
  // wait message set above.
  for (const engine::LogEntry& e : log.Entries()) {
    if (e.level == engine::LogLevel::Error) reason = e.text;
  }
  std::cout << Json{{"published", false}, {"reason", reason}}.dump() << "\n";
  // Status 0 does not mean something was published. A script has to look at the line: this one has
  // "published", while a publication has "hub", "type" and "response".
  return 0;
}
