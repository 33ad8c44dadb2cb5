// The HTTP request plumbing every client shares (handles, exchanges, delivery at the poll) and the
// scripted client for tests.
#include <algorithm>

#include "engine/services/Services.h"

namespace engine {

// Carries a request from Post to its answer and on to the handle that waits for it. The client
// keeps undelivered exchanges alive in live_, while finished_ holds plain pointers to those
// already answered. A backend's Finish stores the response and queues the exchange; Poll then
// marks it delivered, so answers become visible at one known moment. Releasing a handle before
// that cancels its exchange. The scripted client plays the backend, with prepared responses
// counted down in polls.
HttpResponse HttpResponse::Ok(std::string text, long code) {
  HttpResponse r;
  r.text = std::move(text);
  r.responseCode = code;
  return r;
}

HttpResponse HttpResponse::NetworkFailure(std::string error) {
  HttpResponse r;
  r.networkError = true;
  r.error = std::move(error);
  return r;
}

HttpResponse HttpResponse::HttpFailure(long code, std::string text) {
  HttpResponse r;
  r.httpError = true;
  r.responseCode = code;
  r.text = std::move(text);
  return r;
}

HttpExchange::HttpExchange(HttpRequest request, HttpClient* client)
    : request_(std::move(request)), client_(client) {}

void HttpExchange::Finish(HttpResponse response) {
  // The first answer stands: a second call, or one that comes after a cancel or the client's end,
  // is dropped here.
  if (state_ != State::InFlight || !client_) return;
  response_ = std::move(response);
  state_ = State::Finished;
  client_->Finished(*this);
}

HttpRequestHandle::HttpRequestHandle(std::shared_ptr<HttpExchange> exchange)
    : exchange_(std::move(exchange)) {}

HttpRequestHandle& HttpRequestHandle::operator=(HttpRequestHandle&& other) noexcept {
  if (this != &other) {
    // Gives up the request held so far, cancelling it if it is undelivered. The check above keeps
    // a self-move from cancelling its own request.
    Release();
    exchange_ = std::move(other.exchange_);
  }
  return *this;
}

bool HttpRequestHandle::IsDone() const {
  return !exchange_ || exchange_->state_ == HttpExchange::State::Delivered;
}

const HttpResponse& HttpRequestHandle::response() const {
  static const HttpResponse none = HttpResponse::NetworkFailure("no request");
  static const HttpResponse pending;
  if (!exchange_) return none;
  // An answer that is finished but not yet delivered still reads as the blank pending response.
  return IsDone() ? exchange_->response_ : pending;
}

void HttpRequestHandle::Release() {
  if (!exchange_) return;
  std::shared_ptr<HttpExchange> exchange = std::move(exchange_);
  const auto state = exchange->state_;
  if (state == HttpExchange::State::InFlight || state == HttpExchange::State::Finished) {
    // Set before the client is told, so a backend that calls Finish from inside Cancel changes
    // nothing. A delivered exchange skips this and just loses the handle's reference.
    exchange->state_ = HttpExchange::State::Cancelled;
    if (exchange->client_) exchange->client_->Cancelled(*exchange);
  }
}

Completion& HttpRequestHandle::completion() {
  if (exchange_) return exchange_->completion_;
  // Awaiting an empty handle resumes at the next frame with its "no request" answer.
  static Completion done;
  done.MarkDone();
  return done;
}

HttpResponse HttpRequestHandle::TakeResult() {
  // Moves the answer out, so it can be taken only once. An empty or still waiting handle gets a
  // copy of its placeholder instead.
  if (exchange_ && IsDone()) return std::move(exchange_->response_);
  return response();
}

HttpClient::~HttpClient() {
  // The derived client has already dropped its transfers; what is left can never be answered.
  std::vector<std::shared_ptr<HttpExchange>> left = std::move(live_);
  // These are plain pointers to exchanges in the list, so they go before the list does.
  finished_.clear();
  for (const auto& e : left) {
    e->response_ = HttpResponse::NetworkFailure("the HTTP client was shut down");
    e->state_ = HttpExchange::State::Delivered;
    e->client_ = nullptr;
    e->completion_.MarkDone();
  }
}

HttpRequestHandle HttpClient::Post(HttpRequest request) {
  auto exchange = std::make_shared<HttpExchange>(std::move(request), this);
  live_.push_back(exchange);
  // A backend may call Finish right here, as NoHttpClient does. That only queues the exchange, so
  // the caller still gets a waiting handle and its answer at a poll.
  Begin(exchange);
  return HttpRequestHandle(std::move(exchange));
}

void HttpClient::Poll() {
  // Runs first, so that what the backend finishes in it is delivered by this same poll.
  Update();
  // Answers finished while these are delivered wait for the next poll.
  std::vector<HttpExchange*> batch = std::move(finished_);
  finished_.clear();
  for (HttpExchange* e : batch) {
    auto it = std::find_if(live_.begin(), live_.end(),
                           [e](const std::shared_ptr<HttpExchange>& p) { return p.get() == e; });
    if (it == live_.end()) continue;  // cancelled meanwhile
    std::shared_ptr<HttpExchange> exchange = std::move(*it);
    live_.erase(it);
    // State and client are settled before MarkDone, so whatever reacts to the completion already
    // finds IsDone true.
    exchange->state_ = HttpExchange::State::Delivered;
    exchange->client_ = nullptr;
    exchange->completion_.MarkDone();
  }
}

// Counts answered requests too until a poll has delivered them.
int HttpClient::inFlight() const { return static_cast<int>(live_.size()); }

void HttpClient::Finished(HttpExchange& exchange) { finished_.push_back(&exchange); }

void HttpClient::Cancelled(HttpExchange& exchange) {
  // An exchange already taken into Poll's batch is not in this list any more; its removal from
  // live_ is what makes Poll skip it.
  std::erase(finished_, &exchange);
  auto it = std::find_if(live_.begin(), live_.end(),
                         [&exchange](const auto& p) { return p.get() == &exchange; });
  if (it == live_.end()) return;
  // Kept alive through the backend's call even when the list held the last reference.
  std::shared_ptr<HttpExchange> keep = std::move(*it);
  live_.erase(it);
  exchange.client_ = nullptr;
  Cancel(exchange);
}

void ScriptedHttpClient::Script(std::string url, HttpResponse response, int polls) {
  // A response scripted with 3 polls is finished by the third Update after it is matched; 0 or a
  // negative count acts as 1.
  scripts_.push_back({std::move(url), std::move(response), std::max(polls, 1)});
  Match();
}

int ScriptedHttpClient::cancelled() const {
  return static_cast<int>(std::count_if(
      sent_.begin(), sent_.end(), [](const Sent& s) { return s.state == Sent::State::Cancelled; }));
}

void ScriptedHttpClient::Begin(const std::shared_ptr<HttpExchange>& exchange) {
  sent_.push_back({exchange->request(), Sent::State::Waiting});
  // Refers to the sent entry by index, because sent_ may move its elements as it grows.
  waiting_.push_back({exchange, sent_.size() - 1, std::nullopt});
  Match();
}

void ScriptedHttpClient::Cancel(HttpExchange& exchange) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(),
                         [&exchange](const Waiting& w) { return w.exchange.get() == &exchange; });
  // Once Update has answered a request it is no longer waiting, so a cancel before delivery leaves
  // it recorded as Answered.
  if (it == waiting_.end()) return;
  sent_[it->sentIndex].state = Sent::State::Cancelled;
  waiting_.erase(it);
}

void ScriptedHttpClient::Match() {
  for (Waiting& w : waiting_) {
    if (w.answer) continue;
    auto script = std::find_if(scripts_.begin(), scripts_.end(), [&w](const Scripted& s) {
      // An empty url matches any request. The earliest fitting script wins and is used up, so two
      // scripts for one url answer two requests in order.
      return s.url.empty() || s.url == w.exchange->request().url;
    });
    if (script == scripts_.end()) continue;
    w.answer = std::move(*script);
    scripts_.erase(script);
  }
}

void ScriptedHttpClient::Update() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    // The countdown starts only once a script is matched; a request without one stays waiting.
    if (it->answer && --it->answer->polls <= 0) {
      sent_[it->sentIndex].state = Sent::State::Answered;
      // Taken out before the erase destroys the entry that holds them.
      std::shared_ptr<HttpExchange> exchange = std::move(it->exchange);
      HttpResponse response = std::move(it->answer->response);
      it = waiting_.erase(it);
      exchange->Finish(std::move(response));
    } else {
      ++it;
    }
  }
}

}  // namespace engine
