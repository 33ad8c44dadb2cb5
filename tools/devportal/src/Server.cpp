// `devportal serve`: the HTTPS server around the operations, pages and fault control.
#include "Server.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Certificates.hpp"
#include "Crypto.hpp"
#include "Database.hpp"
#include "Envelope.hpp"
#include "Faults.hpp"
#include "Log.hpp"
#include "Pages.hpp"
#include "Portal.hpp"
#include "Text.hpp"

namespace devportal {
namespace {

constexpr int kListenBacklog = 512;
constexpr time_t kKeepAliveSeconds = 2;
constexpr std::size_t kKeepAliveRequests = 100;
constexpr time_t kSocketTimeoutSeconds = 10;

// The listening socket is the server's own (protected) member; a deeper backlog than the
// library's keeps a burst of connections from having their first SYN dropped.
class PortalServer final : public httplib::SSLServer {
 public:
  using SSLServer::SSLServer;
  bool deepenBacklog() { return ::listen(svr_sock_, kListenBacklog) == 0; }
};

// Waits that end early when the server stops (injected delays, so stopping is prompt).
class Stopper final {
 public:
  // False when the server began stopping during the wait.
  bool sleepFor(int ms) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
  }
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
  }

 private:
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
};

// What the request's log line says beyond method, path and status; set by the handler on the
// worker thread that then writes the line.
struct RequestNote {
  std::chrono::steady_clock::time_point start{};
  std::string text;
};
thread_local RequestNote requestNote;

void beginNote() {
  requestNote.start = std::chrono::steady_clock::now();
  requestNote.text.clear();
}

void note(std::string_view text) {
  if (!requestNote.text.empty()) requestNote.text += "; ";
  requestNote.text += text;
}

bool hasMediaType(const httplib::Request& req, std::string_view type) {
  const std::string value = req.get_header_value("Content-Type");
  const std::string_view head = std::string_view(value).substr(0, value.find(';'));
  std::string lower;
  for (const char c : head) {
    if (c == ' ' || c == '\t') continue;
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower == type;
}

void plain(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

void json(httplib::Response& res, const nlohmann::ordered_json& value) {
  res.status = 200;
  res.set_content(jsonText(value), "application/json");
}

void pageHeaders(httplib::Response& res) {
  res.set_header("Content-Security-Policy", kPageSecurityPolicy);
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

// Ends the connection with a TCP reset before anything is answered. The socket's file
// descriptor is replaced by /dev/null in one step (dup2): the old socket closes at once with
// linger 0, which sends RST, and the library goes on writing into nothing and closes a
// descriptor that is still its own, so no other connection's number is ever touched.
void resetConnection(const httplib::Request& req) {
  const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
  if (fd < 0) return;
  const linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) {
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  ::dup2(nothing, fd);
  ::close(nothing);
}

nlohmann::ordered_json envelopeWithBodies(nlohmann::ordered_json bodies) {
  nlohmann::ordered_json envelope;
  envelope["version"] = 3;
  envelope["headers"] = nlohmann::ordered_json::array();
  envelope["bodies"] = std::move(bodies);
  return envelope;
}

class Service final {
 public:
  Service(const ServeOptions& options, Database& db, PasswordHasher& hasher, std::string publicUrl)
      : options(options),
        db(db),
        hasher(hasher),
        portal(db, hasher, settingsFrom(options, std::move(publicUrl))),
        formKey(randomToken()) {}

  void route(PortalServer& server) {
    server.Post(R"(/rest/([A-Za-z]+)/amfJson)",
                [this](const httplib::Request& req, httplib::Response& res) { rest(req, res); });
    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      beginNote();
      pageHeaders(res);
      res.set_content(homePage(!options.webDir.empty()), "text/html; charset=utf-8");
    });
    server.Get("/register", [this](const httplib::Request&, httplib::Response& res) {
      beginNote();
      pageHeaders(res);
      res.set_content(registerPage(formKey), "text/html; charset=utf-8");
    });
    server.Post("/register", [this](const httplib::Request& req, httplib::Response& res) {
      beginNote();
      pageHeaders(res);
      if (!hasMediaType(req, "application/x-www-form-urlencoded")) {
        return plain(res, 415, "the form must be sent as application/x-www-form-urlencoded");
      }
      PageAnswer answer = registerAccount(req.body, formKey, this->db, this->hasher);
      res.status = answer.status;
      res.set_content(std::move(answer.html), "text/html; charset=utf-8");
    });
    const auto control = [this](const httplib::Request& req, httplib::Response& res) {
      faultControl(req, res);
    };
    server.Get("/control/faults", control);
    server.Post("/control/faults", control);
    server.Delete("/control/faults", control);
  }

  void stop() {
    stopper.stop();
    portal.stop();
  }

 private:
  static PortalSettings settingsFrom(const ServeOptions& options, std::string publicUrl) {
    PortalSettings settings;
    settings.appUuids = options.appUuids;
    settings.tokenLifeMs = static_cast<std::int64_t>(options.tokenLifeSeconds * 1000.0);
    settings.loginDelayMs = options.loginDelayMs;
    settings.signingConstant = options.signingConstant;
    settings.publicUrl = std::move(publicUrl);
    return settings;
  }

  void rest(const httplib::Request& req, httplib::Response& res) {
    beginNote();
    res.set_header("Cache-Control", "no-store");
    const std::string service = req.matches[1];
    if (!Portal::knownService(service)) return plain(res, 404, "no service named " + service);
    if (!hasMediaType(req, "application/json")) {
      return plain(res, 415, "the request must be sent as application/json");
    }
    std::string problem;
    const auto request = readRequest(req.body, problem);
    if (!request) {
      note("malformed: " + problem);
      return plain(res, 400, "malformed request: " + problem);
    }
    // Only names the portal knows go into the log: the text is the client's.
    note(Portal::knownOperation(service, request->operation) ? request->operation
                                                             : "(unknown operation)");

    const auto fault = faults.take(request->operation);
    if (fault) {
      note("fault " + std::string(faultKindName(fault->kind)) + " (" +
           std::to_string(fault->remaining) + " more)");
      if (fault->delayMs > 0 && !stopper.sleepFor(fault->delayMs)) {
        return plain(res, 503, "the portal is stopping");
      }
      switch (fault->kind) {
        case FaultKind::Status:
          return plain(res, fault->status,
                       "injected fault: status " + std::to_string(fault->status));
        case FaultKind::Reset:
          resetConnection(req);
          return plain(res, 500, "reset");
        case FaultKind::NotJson:
          res.set_content("<html>injected fault: this is no JSON</html>", "application/json");
          return;
        case FaultKind::EmptyBodies:
          return json(res, envelopeWithBodies(nlohmann::ordered_json::array()));
        case FaultKind::EmptyData: {
          nlohmann::ordered_json body;
          body["data"] = nlohmann::ordered_json::array();
          return json(res, envelopeWithBodies(nlohmann::ordered_json::array({body})));
        }
        case FaultKind::Body:
          res.status = fault->status;
          res.set_content(fault->body, fault->contentType);
          return;
        case FaultKind::Delay:
        case FaultKind::Truncate:
        case FaultKind::WrongTypes:
          break;
      }
    }

    Answer answer = portal.run(service, *request);
    if (!answer.note.empty()) note(answer.note);
    if (answer.httpStatus != 200) {
      const std::string text =
          answer.httpStatus == 400 ? "malformed request: " + answer.problem : answer.problem;
      return plain(res, answer.httpStatus, text);
    }
    auto envelope = answerEnvelope(std::move(answer.record));
    if (fault && fault->kind == FaultKind::WrongTypes) {
      envelope = withWrongTypes(std::move(envelope), fault->member);
    }
    std::string text = jsonText(envelope);
    if (fault && fault->kind == FaultKind::Truncate) {
      // The full length is declared; about half is sent, then the provider gives up and the
      // library closes the connection.
      const std::size_t length = text.size();
      res.set_content_provider(
          length, "application/json",
          [body = std::move(text)](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0) sink.write(body.data(), std::max<std::size_t>(1, body.size() / 2));
            return false;
          });
      return;
    }
    res.set_content(std::move(text), "application/json");
  }

  void faultControl(const httplib::Request& req, httplib::Response& res) {
    beginNote();
    res.set_header("Cache-Control", "no-store");
    if (!isLoopbackAddress(req.remote_addr)) {
      note("refused: not from loopback");
      return plain(res, 403, "fault control is open to loopback clients only");
    }
    if (req.method == "GET") return json(res, faults.describe());
    if (req.method == "DELETE") {
      faults.clear();
      note("faults cleared");
      return json(res, faults.describe());
    }
    if (!hasMediaType(req, "application/json")) {
      return plain(res, 415, "a fault must be sent as application/json");
    }
    if (!nestingWithin(req.body, kMaxJsonDepth)) return plain(res, 400, "JSON nested too deep");
    const auto description = nlohmann::json::parse(req.body, nullptr, false);
    if (description.is_discarded()) return plain(res, 400, "the fault is not JSON");
    std::uint64_t id = 0;
    if (const auto problem = faults.add(description, id)) return plain(res, 400, *problem);
    note("fault added");
    nlohmann::ordered_json answer;
    answer["id"] = id;
    json(res, answer);
  }

  const ServeOptions& options;
  Database& db;
  PasswordHasher& hasher;
  Portal portal;
  FaultBoard faults;
  Stopper stopper;
  const std::string formKey;
};

std::string hostForUrl(const std::string& bind) {
  if (bind == "0.0.0.0") return "127.0.0.1";
  if (bind == "::") return "[::1]";
  if (bind.find(':') != std::string::npos) return "[" + bind + "]";
  return bind;
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
  if (log::quiet()) return;
  std::string line = req.method + " " + req.path + " " + std::to_string(res.status);
  if (requestNote.start != std::chrono::steady_clock::time_point{}) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - requestNote.start)
                            .count();
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.1f ms", static_cast<double>(micros) / 1000.0);
    line += ms;
  }
  if (!requestNote.text.empty()) line += ": " + requestNote.text;
  requestNote = RequestNote{};
  log::info(line);
}

void errorBody(const httplib::Request&, httplib::Response& res) {
  if (!res.body.empty()) return;
  std::string text;
  switch (res.status) {
    case 404:
      text = "not found";
      break;
    case 405:
      text = "method not allowed";
      break;
    case 413:
      text = "request body too large (at most " + std::to_string(kMaxRequestBodyBytes) + " bytes)";
      break;
    case 414:
      text = "request line too long";
      break;
    default:
      text = "HTTP status " + std::to_string(res.status);
  }
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

int serve(const ServeOptions& options) {
  // Signals are taken by one thread with sigwait; every thread started from here inherits the
  // mask. A peer gone mid-write must not end the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  log::setQuiet(options.quiet);

  if (!initCrypto()) {
    log::error("libsodium cannot start");
    return 1;
  }
  // Forks the hashing helpers, so before any thread or file of the server.
  PasswordHasher hasher(std::max(2u, std::thread::hardware_concurrency() / 2));
  std::string error;
  ServerIdentity identity;
  if (!loadServerIdentity(options.certDir, identity, error)) {
    log::error(error);
    return 1;
  }
  auto db = Database::open(options.dbPath, error);
  if (!db) {
    log::error(options.dbPath + ": " + error);
    return 1;
  }
  if (!options.webDir.empty() && !std::filesystem::is_directory(options.webDir)) {
    log::error(options.webDir + " is not a folder");
    return 1;
  }

  PortalServer server(identity.certificate.get(), identity.key.get());
  if (!server.is_valid()) {
    log::error("cannot set up TLS with the certificate in " + options.certDir);
    return 1;
  }
  const int threads = std::clamp(options.threads, 2, 1024);
  server.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kKeepAliveRequests);
  server.set_read_timeout(kSocketTimeoutSeconds);
  server.set_write_timeout(kSocketTimeoutSeconds);
  server.set_payload_max_length(kMaxRequestBodyBytes);
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server.set_logger(logRequest);
  server.set_error_handler(errorBody);
  if (!options.webDir.empty()) {
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    // A JavaScript type every browser runs that the HTTP library does not compress: it would
    // compress scripts with brotli at its slowest setting on every request (0.4 s for the game's
    // 190 KB script, each time the page loads).
    server.set_file_extension_and_mimetype_mapping("js", "application/x-javascript");
    server.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
    server.set_mount_point("/web", options.webDir);
  }

  const int port = options.port == 0
                       ? server.bind_to_any_port(options.bind)
                       : (server.bind_to_port(options.bind, options.port) ? options.port : -1);
  if (port <= 0) {
    log::error("cannot listen on " + options.bind + " port " + std::to_string(options.port));
    return 1;
  }
  if (!server.deepenBacklog()) log::warning("cannot deepen the listen backlog");
  if (!isLoopbackAddress(options.bind)) {
    log::warning("listening on " + options.bind +
                 ": other machines can reach this portal (fault control stays loopback-only)");
  }
  const std::string publicUrl = "https://" + hostForUrl(options.bind) + ":" + std::to_string(port);

  Service service(options, *db, hasher, publicUrl);
  service.route(server);

  std::printf("listening on %s\n", publicUrl.c_str());
  std::fflush(stdout);

  std::atomic<bool> listenEnded{false};
  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    if (listenEnded) return;
    signalled = true;
    log::info(std::string("stopping (") + (received == SIGINT ? "SIGINT" : "SIGTERM") + ")");
    service.stop();
    // A stop that comes before the accept loop has begun is lost: repeat until it ends.
    while (!listenEnded) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  const bool listened = server.listen_after_bind();
  listenEnded = true;
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!signalled) {
    log::error(listened ? "the server stopped by itself" : "the server could not accept");
    return 1;
  }
  log::info("stopped");
  return 0;
}

}  // namespace devportal
