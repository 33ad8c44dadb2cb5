// The desktop's HTTP client: libcurl's multi interface, moved on once per frame from the
// services phase and never waiting on the network. Peers are always verified, against the
// system's CAs plus an optional extra CA file, through one certificate store that a helper
// thread loads once (parsing the system's bundle takes tens of milliseconds, which no frame may
// pay). Connections are kept and reused; at most a few requests run at once, and a new
// connection is opened only while no other is being opened, so that TLS handshakes never bunch
// up in one frame; the other requests wait their turn in order. The client's own limits: a connect
// time-out, a stall limit (no byte moving for that long), only https addresses, answers of at most
// kMaxAnswerBytes. All are reported as network errors; an answer with a status of 400 or above is
// an HTTP error with its body.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Services.h"

namespace engine::desktop {

struct CurlHttpOptions {
  // The system's CA bundle, and a PEM file trusted besides it ("" for none).
  std::string systemCaFile = "/etc/ssl/certs/ca-certificates.crt";
  std::string extraCaFile;
  long connectTimeoutMs = 10000;
  long stallTimeoutMs = 30000;
  // Requests carried at once (each on a connection of its own), requests started per Update on
  // connections that are already open, and connections being opened at once. A TLS handshake
  // costs about a millisecond of CPU here, so one at a time keeps every frame cheap; once the
  // connections are open, requests take turns on them.
  int maxActive = 6;
  int maxStartsPerUpdate = 6;
  int maxOpening = 1;
};

class CurlHttpClient final : public HttpClient {
 public:
  static constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;

  explicit CurlHttpClient(CurlHttpOptions options);
  ~CurlHttpClient() override;

  // Whether the certificate store is loaded (requests wait for it). libcurl starts, and the store
  // is loaded on a thread of its own, with the first request: a run that sends none (network
  // services off) never pays for the TLS library, the system's certificates and their tables.
  bool trustReady() const { return trustReady_.load(std::memory_order_acquire); }
  // Loads the certificate store now and blocks until it is loaded (tests and tools that start
  // at once).
  void WaitForTrust();
  // Requests started and not yet handed to libcurl, and those it carries now.
  int waiting() const { return static_cast<int>(queue_.size()); }
  int active() const { return static_cast<int>(active_.size()); }

 protected:
  void Begin(const std::shared_ptr<HttpExchange>& exchange) override;
  void Cancel(HttpExchange& exchange) override;
  void Update() override;

 private:
  struct Transfer;
  using Clock = std::chrono::steady_clock;

  // Starts libcurl and the loading of the certificate store, once.
  void Open();
  void LoadTrust();
  void AdoptTrust();
  bool Start(std::unique_ptr<Transfer>& t);
  void Finish(Transfer& t, int curlResult);
  void Drop(std::vector<std::unique_ptr<Transfer>>::iterator it);
  static int SslContext(void* curl, void* sslContext, void* self);

  CurlHttpOptions options_;
  void* multi_ = nullptr;  // CURLM
  void* share_ = nullptr;  // CURLSH: DNS and TLS sessions of every transfer
  std::deque<std::unique_ptr<Transfer>> queue_;
  std::vector<std::unique_ptr<Transfer>> active_;
  // Connections that a finished request left open and no request has taken since (an estimate:
  // the server may have closed one meanwhile, and libcurl then opens a new one).
  int idle_ = 0;

  // Written by the loader thread before trustReady_ is set; read only after.
  void* loadedStore_ = nullptr;  // X509_STORE
  std::string trustProblem_;
  std::atomic<bool> trustReady_{false};
  void* store_ = nullptr;  // X509_STORE, adopted on the main thread
  bool opened_ = false;
  std::thread loader_;
};

}  // namespace engine::desktop
