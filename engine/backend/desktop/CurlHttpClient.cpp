// libcurl multi under the engine's HTTP client: the transfers, the trust store, the limits.
#include "engine/backend/desktop/CurlHttpClient.h"

// The functions are called through pointers (see NetworkLibrary): no checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/backend/desktop/SharedLibrary.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// The functions of libcurl and of the OpenSSL it is built with.
#define PAIRS_CURL_FUNCTIONS(X) \
  X(curl_easy_cleanup)          \
  X(curl_easy_getinfo)          \
  X(curl_easy_init)             \
  X(curl_easy_setopt)           \
  X(curl_easy_strerror)         \
  X(curl_global_init)           \
  X(curl_multi_add_handle)      \
  X(curl_multi_cleanup)         \
  X(curl_multi_info_read)       \
  X(curl_multi_init)            \
  X(curl_multi_perform)         \
  X(curl_multi_remove_handle)   \
  X(curl_multi_setopt)          \
  X(curl_share_cleanup)         \
  X(curl_share_init)            \
  X(curl_share_setopt)          \
  X(curl_slist_append)          \
  X(curl_slist_free_all)
#define PAIRS_TLS_FUNCTIONS(X) \
  X(ERR_clear_error)           \
  X(EVP_PKEY_Q_keygen)         \
  X(EVP_PKEY_free)             \
  X(PEM_read_X509)             \
  X(SSL_CTX_free)              \
  X(SSL_CTX_new)               \
  X(SSL_CTX_set1_cert_store)   \
  X(SSL_free)                  \
  X(SSL_new)                   \
  X(TLS_client_method)         \
  X(X509_STORE_add_cert)       \
  X(X509_STORE_free)           \
  X(X509_STORE_new)            \
  X(X509_free)

// libcurl and OpenSSL, opened by the first client that sends a request: a run that sends none
// (network services off) never maps them and the thirty libraries they bring.
struct NetworkLibrary {
#define PAIRS_DECLARE(f) decltype(&::f) f = nullptr;
  PAIRS_CURL_FUNCTIONS(PAIRS_DECLARE)
  PAIRS_TLS_FUNCTIONS(PAIRS_DECLARE)
#undef PAIRS_DECLARE
  std::string error;  // why the libraries cannot be used; empty when they can
};

const NetworkLibrary& Net() {
  static const NetworkLibrary lib = [] {
    NetworkLibrary l;
    SharedLibrary curl("libcurl.so.4"), tls("libssl.so.3");
    bool found = curl.loaded() && tls.loaded();
#define PAIRS_FIND_CURL(f) found = found && curl.Find(l.f, #f);
#define PAIRS_FIND_TLS(f) found = found && tls.Find(l.f, #f);
    PAIRS_CURL_FUNCTIONS(PAIRS_FIND_CURL)
    PAIRS_TLS_FUNCTIONS(PAIRS_FIND_TLS)
#undef PAIRS_FIND_CURL
#undef PAIRS_FIND_TLS
    if (!found) l.error = !curl.error().empty() ? curl.error() : tls.error();
    return l;
  }();
  return lib;
}

CURLM* Multi(void* m) { return static_cast<CURLM*>(m); }

// Adds every certificate of a PEM file to the store; the number added, or -1 when the file
// cannot be opened.
int AddPemFile(X509_STORE* store, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  int added = 0;
  while (X509* cert = Net().PEM_read_X509(f, nullptr, nullptr, nullptr)) {
    if (Net().X509_STORE_add_cert(store, cert) == 1) ++added;
    Net().X509_free(cert);
  }
  // The loop ends on the error "no start line" at the end of the file: not a failure.
  Net().ERR_clear_error();
  std::fclose(f);
  return added;
}

}  // namespace

struct CurlHttpClient::Transfer {
  std::shared_ptr<HttpExchange> exchange;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string received;
  bool tooLarge = false;
  bool retried = false;
  bool opensConnection = false;  // started with no open connection to take
  char errorText[CURL_ERROR_SIZE] = {};
  // The stall limit counts from the last byte that moved.
  curl_off_t movedBytes = -1;
  Clock::time_point lastMoved;

  ~Transfer() {
    if (easy) Net().curl_easy_cleanup(easy);
    if (headers) Net().curl_slist_free_all(headers);
  }

  static std::size_t Collect(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    if (t->received.size() + n > kMaxAnswerBytes) {
      t->tooLarge = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    t->received.append(data, n);
    return n;
  }
};

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(std::move(options)) {}

void CurlHttpClient::Open() {
  if (opened_) return;
  opened_ = true;
  if (!Net().error.empty()) {
    Log::Warning(Format("HTTPS requests cannot be sent: {0}.", Net().error));
    return;
  }
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { Net().curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = Net().curl_multi_init();
  const long limit = std::max(1, options_.maxActive);
  Net().curl_multi_setopt(Multi(multi_), CURLMOPT_MAX_TOTAL_CONNECTIONS, limit);
  Net().curl_multi_setopt(Multi(multi_), CURLMOPT_MAXCONNECTS, limit);
  share_ = Net().curl_share_init();
  Net().curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  Net().curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE,
                          CURL_LOCK_DATA_SSL_SESSION);
  loader_ = std::thread([this] { LoadTrust(); });
}

CurlHttpClient::~CurlHttpClient() {
  for (auto& t : active_) Net().curl_multi_remove_handle(Multi(multi_), t->easy);
  active_.clear();
  queue_.clear();
  if (multi_) Net().curl_multi_cleanup(Multi(multi_));
  if (share_) Net().curl_share_cleanup(static_cast<CURLSH*>(share_));
  if (loader_.joinable()) loader_.join();
  if (!store_) store_ = loadedStore_;
  if (store_) Net().X509_STORE_free(static_cast<X509_STORE*>(store_));
}

void CurlHttpClient::LoadTrust() {
  X509_STORE* store = Net().X509_STORE_new();
  const int system = AddPemFile(store, options_.systemCaFile);
  std::string problem;
  if (system <= 0) {
    problem = Format("the system's CA bundle {0} gave no certificate", options_.systemCaFile);
  }
  if (!options_.extraCaFile.empty()) {
    const int extra = AddPemFile(store, options_.extraCaFile);
    if (extra <= 0) {
      if (!problem.empty()) problem += "; ";
      problem += Format("the CA file {0} gave no certificate", options_.extraCaFile);
    }
  }
  // OpenSSL fetches and caches its algorithms on first use: a context, a connection object and
  // a key exchange made here spare the first handshake of a frame that cost.
  if (SSL_CTX* warm = Net().SSL_CTX_new(Net().TLS_client_method())) {
    if (SSL* s = Net().SSL_new(warm)) Net().SSL_free(s);
    Net().SSL_CTX_free(warm);
  }
  if (EVP_PKEY* key = Net().EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519")) Net().EVP_PKEY_free(key);
  loadedStore_ = store;
  trustProblem_ = std::move(problem);
  trustReady_.store(true, std::memory_order_release);
}

void CurlHttpClient::WaitForTrust() {
  Open();
  if (loader_.joinable()) loader_.join();
}

void CurlHttpClient::AdoptTrust() {
  if (store_ || !trustReady()) return;
  if (loader_.joinable()) loader_.join();
  store_ = loadedStore_;
  loadedStore_ = nullptr;
  if (!trustProblem_.empty()) {
    Log::Warning(Format("HTTPS trust: {0}; peers it does not cover are refused.", trustProblem_));
  }
}

int CurlHttpClient::SslContext(void*, void* sslContext, void* self) {
  auto* client = static_cast<CurlHttpClient*>(self);
  // The one store for every connection (reference-counted by OpenSSL), in place of the empty one
  // of the new context.
  Net().SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext),
                                static_cast<X509_STORE*>(client->store_));
  return CURLE_OK;
}

void CurlHttpClient::Begin(const std::shared_ptr<HttpExchange>& exchange) {
  Open();
  auto t = std::make_unique<Transfer>();
  t->exchange = exchange;
  queue_.push_back(std::move(t));
}

bool CurlHttpClient::Start(std::unique_ptr<Transfer>& t) {
  const HttpRequest& r = t->exchange->request();
  t->easy = Net().curl_easy_init();
  if (!t->easy) return false;
  CURL* e = t->easy;
  Net().curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  Net().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  Net().curl_easy_setopt(e, CURLOPT_POST, 1L);
  Net().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  Net().curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
  if (!r.headerName.empty()) {
    t->headers = Net().curl_slist_append(t->headers, (r.headerName + ": " + r.headerValue).c_str());
  }
  // No "Expect: 100-continue" (libcurl adds it to bodies above 1 MiB): nothing waits for it.
  t->headers = Net().curl_slist_append(t->headers, "Expect:");
  Net().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  Net().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Collect);
  Net().curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  Net().curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  Net().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  Net().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  Net().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  Net().curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  Net().curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Trust comes from the shared store alone: libcurl loads no bundle or folder of its own.
  Net().curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  Net().curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  Net().curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &CurlHttpClient::SslContext);
  Net().curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
  Net().curl_easy_setopt(e, CURLOPT_SHARE, share_);
  t->movedBytes = -1;
  t->lastMoved = Clock::now();
  return Net().curl_multi_add_handle(Multi(multi_), e) == CURLM_OK;
}

void CurlHttpClient::Cancel(HttpExchange& exchange) {
  auto same = [&exchange](const std::unique_ptr<Transfer>& t) {
    return t->exchange.get() == &exchange;
  };
  if (auto it = std::find_if(queue_.begin(), queue_.end(), same); it != queue_.end()) {
    queue_.erase(it);
    return;
  }
  if (auto it = std::find_if(active_.begin(), active_.end(), same); it != active_.end()) Drop(it);
}

void CurlHttpClient::Drop(std::vector<std::unique_ptr<Transfer>>::iterator it) {
  Net().curl_multi_remove_handle(Multi(multi_), (*it)->easy);
  active_.erase(it);
}

void CurlHttpClient::Finish(Transfer& t, int result) {
  long code = 0;
  Net().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
  HttpResponse response;
  if (result == CURLE_OK && code >= 400) {
    response = HttpResponse::HttpFailure(code, std::move(t.received));
    response.error = Format("The requested URL returned error: {0}", code);
  } else if (result == CURLE_OK) {
    response = HttpResponse::Ok(std::move(t.received), code);
  } else {
    std::string error = t.errorText[0]
                            ? std::string(t.errorText)
                            : std::string(Net().curl_easy_strerror(static_cast<CURLcode>(result)));
    if (t.tooLarge) error = Format("The answer is larger than {0} bytes", kMaxAnswerBytes);
    response = HttpResponse::NetworkFailure(std::move(error));
    response.responseCode = code;
  }
  t.exchange->Finish(std::move(response));
}

void CurlHttpClient::Update() {
  if (!opened_) return;
  if (!Net().error.empty()) {
    for (std::unique_ptr<Transfer>& t : queue_) {
      t->exchange->Finish(HttpResponse::NetworkFailure(Net().error));
    }
    queue_.clear();
    return;
  }
  AdoptTrust();
  const Clock::time_point now = Clock::now();
  if (store_) {
    // Requests that wait for a connection of their own to open (not yet sending).
    int opening = 0;
    for (const auto& t : active_) {
      if (!t->opensConnection) continue;
      curl_off_t sent = 0;
      Net().curl_easy_getinfo(t->easy, CURLINFO_PRETRANSFER_TIME_T, &sent);
      if (sent > 0) {
        t->opensConnection = false;
      } else {
        ++opening;
      }
    }
    int starts = 0;
    while (!queue_.empty() && static_cast<int>(active_.size()) < std::max(1, options_.maxActive) &&
           starts < std::max(1, options_.maxStartsPerUpdate)) {
      const bool reuse = idle_ > 0;
      if (!reuse && opening >= std::max(1, options_.maxOpening)) break;
      std::unique_ptr<Transfer> t = std::move(queue_.front());
      queue_.pop_front();
      ++starts;
      if (!Start(t)) {
        t->exchange->Finish(HttpResponse::NetworkFailure("libcurl cannot start a transfer"));
        continue;
      }
      if (reuse) {
        --idle_;
      } else {
        t->opensConnection = true;
        ++opening;
      }
      active_.push_back(std::move(t));
    }
  }
  if (active_.empty()) return;

  int running = 0;
  Net().curl_multi_perform(Multi(multi_), &running);
  int left = 0;
  while (CURLMsg* m = Net().curl_multi_info_read(Multi(multi_), &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    CURL* easy = m->easy_handle;
    const CURLcode result = m->data.result;
    auto it = std::find_if(active_.begin(), active_.end(),
                           [easy](const std::unique_ptr<Transfer>& t) { return t->easy == easy; });
    if (it == active_.end()) continue;
    Transfer& t = **it;
    Net().curl_multi_remove_handle(Multi(multi_), easy);
    // A kept connection the server had closed breaks the send before anything reached it: the
    // request is sent once more, on a new connection.
    long connects = 0;
    Net().curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    if (result == CURLE_SEND_ERROR && connects == 0 && !t.retried) {
      t.retried = true;
      t.received.clear();
      t.errorText[0] = '\0';
      t.movedBytes = -1;
      t.lastMoved = now;
      if (Net().curl_multi_add_handle(Multi(multi_), easy) == CURLM_OK) continue;
    }
    // An answer leaves its connection open for the next request (unless the server closed it).
    if (result == CURLE_OK) idle_ = std::min(idle_ + 1, std::max(1, options_.maxActive));
    Finish(t, result);
    active_.erase(it);
  }

  // The stall limit: a transfer whose bytes have not moved for that long is given up.
  for (auto it = active_.begin(); it != active_.end();) {
    Transfer& t = **it;
    curl_off_t up = 0, down = 0;
    Net().curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &up);
    Net().curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    if (up + down != t.movedBytes) {
      t.movedBytes = up + down;
      t.lastMoved = now;
      ++it;
      continue;
    }
    const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.lastMoved);
    if (still.count() < options_.stallTimeoutMs) {
      ++it;
      continue;
    }
    Net().curl_multi_remove_handle(Multi(multi_), t.easy);
    t.exchange->Finish(HttpResponse::NetworkFailure(
        Format("Operation stalled: no data moved for {0} ms", options_.stallTimeoutMs)));
    it = active_.erase(it);
  }
}

}  // namespace engine::desktop
