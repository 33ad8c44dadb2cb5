// Routines that await a typed result: an HTTP answer read top to bottom through the scripted
// client, a result of any operation with a completion, and what an ending routine does to what it
// was waiting for (the request is cancelled, never answered into a gone frame).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/routine/Routine.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

using Trace = std::vector<std::string>;

HttpRequest Request(std::string url, std::string body = "{}") {
  return {std::move(url), std::move(body), "Content-Type", "application/json"};
}

// Two requests one after the other, each answer read where it is awaited.
Routine AskTwice(HttpClient* http, Trace* trace) {
  HttpResponse first = co_await http->Post(Request("https://a.test/one"));
  trace->push_back("one:" + first.text + ":" + std::to_string(first.responseCode) + "@" +
                   std::to_string(Time::frameCount()));
  HttpResponse second = co_await http->Post(Request("https://a.test/two"));
  trace->push_back("two:" + std::string(second.networkError ? "network:" : "") + second.error +
                   "@" + std::to_string(Time::frameCount()));
}

// Counts when its frame is destroyed.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

Routine AskOnce(HttpClient* http, Trace* trace, int* destroyed) {
  FrameGuard guard{destroyed};
  HttpResponse answer = co_await http->Post(Request("https://a.test/slow"));
  trace->push_back("answered:" + answer.text);
}

Routine AskForError(HttpClient* http, Trace* trace) {
  HttpResponse answer = co_await http->Post(Request("https://a.test/any"));
  trace->push_back(std::string(answer.networkError ? "network:" : "") + answer.error);
}

// Awaits a request it keeps by name, and reads it again after the wait.
Routine AskKeeping(HttpClient* http, Trace* trace) {
  HttpRequestHandle request = http->Post(Request("https://a.test/kept"));
  HttpResponse answer = co_await request;
  trace->push_back("moved:" + answer.text);
  trace->push_back(std::string("done:") + (request.IsDone() ? "yes" : "no"));
  co_await NextFrame();
  trace->push_back("later");
}

// Any operation with a completion and a result: a number that is given later, which counts
// its cancellations (destroyed before the number came).
class LaterNumber {
 public:
  struct State {
    Completion done;
    int value = 0;
    int cancelled = 0;
  };
  explicit LaterNumber(std::shared_ptr<State> s) : state_(std::move(s)) {}
  LaterNumber(LaterNumber&&) noexcept = default;
  ~LaterNumber() {
    if (state_ && !state_->done.IsDone()) ++state_->cancelled;
  }
  Completion& completion() { return state_->done; }
  int TakeResult() { return state_->value; }

 private:
  std::shared_ptr<State> state_;
};

Routine AddLater(std::shared_ptr<LaterNumber::State> a, std::shared_ptr<LaterNumber::State> b,
                 int* sum) {
  const int x = co_await LaterNumber(a);
  const int y = co_await LaterNumber(b);
  *sum = x + y;
}

class AwaitResultTest : public ::testing::Test {
 protected:
  void SetUp() override { Time::Reset(); }
  void TearDown() override { Time::Reset(); }
  // One frame as the engine runs it: the clock, the services' poll, then the routines.
  void Frame() {
    Time::BeginFrame(1.0f / 60);
    http.Poll();
    sched.Tick();
  }

  RoutineScheduler sched;
  ScopedScheduler scope{sched};
  ScriptedHttpClient http;
  Trace trace;
  int owner = 0;
};

TEST_F(AwaitResultTest, AnswersAreReadTopToBottomInTheFrameTheyArrive) {
  http.Script("https://a.test/one", HttpResponse::Ok("first"), 2);
  sched.Start(&owner, AskTwice(&http, &trace));
  ASSERT_EQ(http.sent().size(), 1u) << "the first step sends the first request";
  EXPECT_EQ(http.sent()[0].request.headerName, "Content-Type");
  Frame();  // frame 1: not due yet
  EXPECT_TRUE(trace.empty());
  Frame();  // frame 2: answered by this frame's poll, resumed in this frame's tick
  EXPECT_EQ(trace, (Trace{"one:first:200@2"}));
  ASSERT_EQ(http.sent().size(), 2u);
  http.Script("https://a.test/two", HttpResponse::NetworkFailure("refused"));
  Frame();
  EXPECT_EQ(trace, (Trace{"one:first:200@2", "two:network:refused@3"}));
  EXPECT_EQ(sched.Count(), 0);
  EXPECT_EQ(http.inFlight(), 0);
}

TEST_F(AwaitResultTest, AnEndingRoutineCancelsTheRequestItWaitsFor) {
  struct Case {
    const char* name;
    void (*end)(RoutineScheduler&, RoutineHandle, const void* owner);
  } cases[] = {
      {"stopped by its handle",
       [](RoutineScheduler& s, RoutineHandle h, const void*) { s.Stop(h); }},
      {"its owner went away",
       [](RoutineScheduler& s, RoutineHandle, const void* o) { s.StopAll(o); }},
  };
  for (const Case& c : cases) {
    ScriptedHttpClient client;
    Trace seen;
    int destroyed = 0;
    RoutineHandle h = sched.Start(&owner, AskOnce(&client, &seen, &destroyed));
    Frame();
    ASSERT_EQ(client.inFlight(), 1) << c.name;
    c.end(sched, h, &owner);
    EXPECT_EQ(destroyed, 1) << c.name;
    EXPECT_EQ(client.cancelled(), 1) << c.name;
    EXPECT_EQ(client.inFlight(), 0) << c.name;
    // An answer that comes after all goes nowhere.
    client.Script("", HttpResponse::Ok("late"));
    client.Poll();
    sched.Tick();
    EXPECT_TRUE(seen.empty()) << c.name;
  }
}

TEST_F(AwaitResultTest, ARoutineNeverStartedCancelsItsRequestWhenDropped) {
  int destroyed = 0;
  { Routine r = AskOnce(&http, &trace, &destroyed); }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(http.cancelled(), 1);
}

TEST_F(AwaitResultTest, AnAwaitedHandleKeptByNameStaysReadableAfterTheWait) {
  http.Script("", HttpResponse::Ok("body"));
  sched.Start(&owner, AskKeeping(&http, &trace));
  Frame();
  EXPECT_EQ(trace, (Trace{"moved:body", "done:yes"}));
  EXPECT_EQ(http.sent()[0].state, ScriptedHttpClient::Sent::State::Answered);
  Frame();
  EXPECT_EQ(trace.back(), "later");
  EXPECT_EQ(http.cancelled(), 0) << "an answered request is released, not cancelled";
}

TEST_F(AwaitResultTest, ARequestWhoseClientGoesAwayEndsWithANetworkError) {
  auto client = std::make_unique<ScriptedHttpClient>();
  sched.Start(&owner, AskForError(client.get(), &trace));
  client.reset();
  Frame();
  EXPECT_EQ(trace, (Trace{"network:the HTTP client was shut down"}));
}

TEST_F(AwaitResultTest, AnyOperationWithACompletionGivesItsResult) {
  auto a = std::make_shared<LaterNumber::State>();
  auto b = std::make_shared<LaterNumber::State>();
  int sum = -1;
  sched.Start(&owner, AddLater(a, b, &sum));
  a->value = 2;
  a->done.MarkDone();
  Frame();
  b->value = 40;
  b->done.MarkDone();
  Frame();
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(a->cancelled + b->cancelled, 0);

  // Stopped while waiting for the second number: that operation is cancelled.
  auto c = std::make_shared<LaterNumber::State>();
  auto d = std::make_shared<LaterNumber::State>();
  RoutineHandle h = sched.Start(&owner, AddLater(c, d, &sum));
  c->done.MarkDone();
  Frame();
  sched.Stop(h);
  EXPECT_EQ(c->cancelled, 0);
  EXPECT_EQ(d->cancelled, 1);
}

}  // namespace
}  // namespace engine
