// The exact bytes every operation puts on the wire through the real HTTP client: a TLS server
// with the local portal's certificate (made by `devportal make-cert`) records each request as it
// arrives (method, path, headers, body) and answers a valid envelope.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/ServerStatus.h"
#include "network/Token.h"
#include "tests/network/PortalHarness.h"

namespace {

using Tovana::Network::RestAPI;
namespace Data = Tovana::Network::Data;

// Owned copies of the request's parts, because the handler gets the httplib request only by
// reference.
struct Received {
  std::string method, path, body;
  httplib::Headers headers;
};

// Records requests and answers each with an empty OK record.
class CaptureServer final {
 public:
  explicit CaptureServer(const std::string& certDir)
      : server_((certDir + "/server.pem").c_str(), (certDir + "/server-key.pem").c_str()) {
    server_.Post(
        R"(/rest/(\w+)/amfJson)", [this](const httplib::Request& req, httplib::Response& res) {
          {
            // The handler runs on the server's threads while the test thread reads the list, hence
            // the lock. Recording comes before the answer is filled in, so a client that has its
            // answer finds its request already listed.
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back({req.method, req.path, req.body, req.headers});
          }
          res.set_content(R"({"version":3,"headers":[],"bodies":[{"data":[{"status":"OK"}]}]})",
                          "application/json");
        });
    // Must be no lower than the 14 requests of the test: a smaller limit would close the
    // connection midway, and the check for a single client port at the end would fail.
    server_.set_keep_alive_max_count(100);
    // Binding happens before the thread starts, so port() has its final value once the constructor
    // returns. A failed bind gives -1, which SetUp refuses.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Started in the body, not in the initializer list: mutex_ and received_ are declared after
    // thread_ and must exist before a handler can use them.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CaptureServer() {
    // A stop before the listening loop has begun would be lost: repeat until it ends.
    while (thread_.joinable()) {
      server_.stop();
      if (!server_.is_running()) {
        thread_.join();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  int port() const { return port_; }
  // Returns a copy made under the lock, so the caller can go through it while the server appends.
  std::vector<Received> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  httplib::SSLServer server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
};

// The fixture takes only the certificate directory from portal_ and points the game at the
// capturing server instead. If a fatal assertion ends SetUp early, the test body is skipped but
// TearDown still runs, and resetting the empty pointers is harmless.
class WireTest : public nettest::PortalTest {
 protected:
  void SetUp() override {
    std::string error;
    portal_ = devportal::testing::PortalProcess::prepare(error);
    ASSERT_TRUE(portal_) << error;
    capture_ = std::make_unique<CaptureServer>(portal_->certDir());
    ASSERT_GT(capture_->port(), 0);
    StartGame({}, "127.0.0.1:" + std::to_string(capture_->port()));
  }
  // The harness goes first, so the server outlives the game that was pointed at it.
  void TearDown() override {
    harness_.reset();
    capture_.reset();
  }
  std::unique_ptr<CaptureServer> capture_;
};

TEST_F(WireTest, TheBytesOfEveryOperation) {
  // The same 42 goes into the expected signature below; change both together.
  RestAPI::SetSessionTicket(42);
  const std::vector<Data::StateData> states = {{"a", "ž"}, {"b", ""}};
  struct Case {
    std::function<void()> call;
    const char* service;
    std::string data;  // the one data record
  };
  // Computed with the program's own function, so the case checks which inputs are signed and where
  // the number stands in the record, not the formula itself.
  const auto signature =
      Tovana::Network::Metric::Signature(devportal::kDefaultSigningConstant, 42, -7);
  // Records are compared as text, so field order counts too. Arguments left out of a call must
  // still appear with their defaults: SaveRank(2, 150, "tok") also sends time 0, finished false,
  // answer null and level 0.
  const std::vector<Case> cases = {
      {[] { RestAPI::tokenService->CreateToken("31d50910-a8bf-48e5-8d11-8b548de902d8"); }, "Token",
       R"({"appUuid":"31d50910-a8bf-48e5-8d11-8b548de902d8","posterEnabled":false,)"
       R"("closeButtonEnabled":false,"controllerEnabled":false})"},
      {[] { RestAPI::tokenService->GetStatus("tok"); }, "Token", R"({"token":"tok"})"},
      {[] { RestAPI::tokenService->KillToken("tok"); }, "Token", R"({"token":"tok"})"},
      {[] {
         RestAPI::tokenService->Login({"Bětka", "tajné \"heslo\""}, "tok");
       },
       "Token", R"({"token":"tok","login":"Bětka","password":"tajné \"heslo\""})"},
      {[] { RestAPI::appStateService->GetAppStates("tok"); }, "AppState", R"({"token":"tok"})"},
      {[&] { RestAPI::appStateService->SaveAppState(3, "m", states, "tok"); }, "AppState",
       R"({"token":"tok","slotNumber":3,"metaData":"m","data":[{"name":"a","state":"ž"},)"
       R"({"name":"b","state":""}]})"},
      {[] { RestAPI::appStateService->LoadAppState(3, "a", "tok"); }, "AppState",
       R"({"token":"tok","slotNumber":3,"resourceName":"a"})"},
      {[] { RestAPI::appStateService->RemoveAppState(3, "tok"); }, "AppState",
       R"({"token":"tok","slotNumber":3})"},
      {[] { RestAPI::rankingService->GetRanking("tok"); }, "Ranking", R"({"token":"tok"})"},
      {[] { RestAPI::rankingService->SaveRank(2, 150, "tok"); }, "Ranking",
       R"({"token":"tok","slotNumber":2,"score":150,"time":0,"finished":false,"answer":null,"level":0})"},
      {[] { RestAPI::metricService->GetCounter("hry", "tok"); }, "Metric",
       R"({"token":"tok","key":"hry"})"},
      {[] { RestAPI::metricService->IncrementCounter("hry", -7, "tok"); }, "Metric",
       R"({"key":"hry","increment":-7,"signature":)" + std::to_string(signature) +
           R"(,"token":"tok"})"},
      {[] { RestAPI::serverStatusService->GetServerStatus("tok"); }, "ServerStatus",
       R"({"token":"tok"})"},
      {[] { RestAPI::appConfigService->GetAppConfig("tok"); }, "AppConfig", R"({"token":"tok"})"},
  };
  // Parallel to cases: entry i names the operation that case i calls, so both lists must keep the
  // same order.
  const char* ops[] = {"createToken",     "getStatus",    "killToken",    "login",
                       "getAppStates",    "saveAppState", "loadAppState", "removeAppState",
                       "getRanking",      "saveRank",     "getCounter",   "incrementCounter",
                       "getServerStatus", "getAppConfig"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].call();
    ASSERT_TRUE(Settle());
    const std::vector<Received> got = capture_->received();
    // The exact count catches a repeated request as well as a missing one, and makes sure that
    // back() belongs to case i.
    ASSERT_EQ(got.size(), i + 1);
    const Received& r = got.back();
    SCOPED_TRACE(ops[i]);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, std::string("/rest/") + cases[i].service + "/amfJson");
    // For i = 1 the body is
    // {"version":3,"headers":[],"bodies":[{"targetURI":"getStatus","responseURI":"/1","data":[{"token":"tok"}]}]}.
    // The "/1" is the same in each request, not a running number.
    EXPECT_EQ(r.body, std::string(R"({"version":3,"headers":[],"bodies":[{"targetURI":")") +
                          ops[i] + R"(","responseURI":"/1","data":[)" + cases[i].data + "]}]}");
    // One header of the caller's, and what HTTP itself needs; no time-out, retry or token header.
    std::vector<std::string> names;
    // The four skipped names are added by httplib's server to describe the connection; the client
    // did not send them.
    for (const auto& [name, value] : r.headers) {
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
          name != "LOCAL_PORT") {
        names.push_back(name);
      }
    }
    // Sorting makes the comparison independent of the container's order. A header sent twice would
    // be listed twice and fail.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Accept", "Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json");
    // size() counts bytes, not letters: the "ě" in the login case counts as two.
    EXPECT_EQ(r.headers.find("Content-Length")->second, std::to_string(r.body.size()));
  }
  // Every request after the first went over the same, kept connection.
  std::set<std::string> ports;
  // REMOTE_PORT is the client's end of the connection, so a reconnect would normally add a second
  // port to the set.
  for (const Received& r : capture_->received())
    ports.insert(r.headers.find("REMOTE_PORT")->second);
  EXPECT_EQ(ports.size(), 1u);
}

}  // namespace
