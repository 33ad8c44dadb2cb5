// The REST client against the local portal: a portal per test (a child process on 127.0.0.1
// with a CA made for it), the home scene's host pointed at it, and the real libcurl client
// trusting the system's CAs plus that CA. Faults are set over the portal's control endpoint.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Deployment.hpp"
#include "HttpsClient.hpp"
#include "PortalProcess.hpp"
#include "engine/backend/desktop/CurlHttpClient.h"
#include "tests/network/NetworkHarness.h"

namespace nettest {

// host:port of a portal address "https://HOST:PORT".
inline std::string HostOf(const std::string& url) {
  return url.substr(std::string("https://").size());
}

// A loopback port nothing listens on (bound, then closed).
inline int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

class PortalTest : public ::testing::Test {
 protected:
  // Starts the portal, then the engine with the home scene's host pointed at it.
  void StartPortal(const std::vector<std::string>& args = {}) {
    std::string error;
    portal_ = devportal::testing::PortalProcess::start(args, error);
    ASSERT_TRUE(portal_) << error;
    control_ = std::make_unique<devportal::testing::HttpsClient>(portal_->url(), portal_->caFile());
  }
  void StartGame(HostScene scene = {}, std::string host = {}, bool trustPortal = true) {
    Tovana::Network::Deployment d;
    d.productionHost = host.empty() ? HostOf(portal_->url()) : host;
    d.testHost = d.productionHost;
    d.metricSigningConstant = devportal::kDefaultSigningConstant;
    harness_ = std::make_unique<NetworkHarness>(scene, d);
    engine::desktop::CurlHttpOptions o;
    if (trustPortal) o.extraCaFile = portal_->caFile();
    o.stallTimeoutMs = stallTimeoutMs_;
    auto client = std::make_unique<engine::desktop::CurlHttpClient>(o);
    client->WaitForTrust();
    http_ = client.get();
    harness_->services().SetHttpClient(std::move(client));
    harness_->StartHome();
  }
  void SetUp() override { StartPortal(); }

  NetworkHarness& h() { return *harness_; }
  // Steps frames, a millisecond apart, until `done` holds; false after `seconds`.
  bool Until(const std::function<bool()>& done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      h().Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Until the recorder has `n` payloads.
  template <class P>
  bool WaitFor(const P& published, std::size_t n = 1) {
    return Until([&] { return published.size() >= n; });
  }
  // Until no request is in flight.
  bool Settle() {
    return Until([&] { return h().services().http().inFlight() == 0; });
  }
  void ClearFaults() { control_->request("DELETE", "/control/faults"); }

  // A fault for the next `count` answers of the operation (see the portal's README).
  void Fault(const nlohmann::ordered_json& description) {
    const auto answer = control_->post("/control/faults", description.dump());
    ASSERT_EQ(answer.status, 200) << answer.body;
  }

  std::unique_ptr<devportal::testing::PortalProcess> portal_;
  std::unique_ptr<devportal::testing::HttpsClient> control_;
  std::unique_ptr<NetworkHarness> harness_;
  engine::desktop::CurlHttpClient* http_ = nullptr;
  long stallTimeoutMs_ = 30000;
  engine::LogCapture log_;
};

}  // namespace nettest
