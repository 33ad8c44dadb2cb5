// The six services through a scripted HTTP client: the exact request of every operation, every
// decision on a readable answer with its changes of shared state, and the request cycle's
// failure rows (network and HTTP errors, unreadable answers), answers in the order they
// complete, routines ended early, and requests that outlive a scene load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "integration/events/AppConfigEvents.h"
#include "integration/events/AppStateEvents.h"
#include "integration/events/MetricEvents.h"
#include "integration/events/RankingEvents.h"
#include "integration/events/ServerStatusEvents.h"
#include "integration/events/TokenEvents.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/ServerStatus.h"
#include "network/Token.h"
#include "tests/network/NetworkHarness.h"

namespace {

using engine::HttpResponse;
using engine::LogCapture;
using engine::LogLevel;
using nettest::NetworkHarness;
using nettest::Published;
using Tovana::Network::RestAPI;
namespace E = Tovana::Network::Events;
namespace Data = Tovana::Network::Data;
using Status = E::ServiceStatus;

// An answer envelope around one data record.
std::string Answer(const std::string& record) {
  return R"({"version":3,"headers":[],"bodies":[{"data":[)" + record + "]}]}";
}

// The request's envelope as exact text. The bodies are compared as strings, so the order of the
// members and the absence of blanks count too.
std::string Envelope(const std::string& op, const std::string& data) {
  return R"({"version":3,"headers":[],"bodies":[{"targetURI":")" + op +
         R"(","responseURI":"/1","data":[)" + data + "]}]}";
}

class ServicesTest : public ::testing::Test {
 protected:
  // The scripted client is installed before the host starts, so that any request from then on
  // reaches it. The raw pointer is taken before ownership moves to the services.
  ServicesTest() {
    auto scripted = std::make_unique<engine::ScriptedHttpClient>();
    http_ = scripted.get();
    h_.services().SetHttpClient(std::move(scripted));
    h_.StartHome();
  }
  // Answers the next request with `response`, delivered at the next frame, then runs it.
  void AnswerWith(HttpResponse response) {
    http_->Script("", std::move(response));
    h_.Step();
  }
  void AnswerRecord(const std::string& record) { AnswerWith(HttpResponse::Ok(Answer(record))); }
  // Needs at least one sent request, since back() of an empty list is undefined. The reference
  // points into the client's list, so read it before sending again.
  const engine::HttpRequest& LastSent() const { return http_->sent().back().request; }

  // The accessors dereference RestAPI's static pointers, which are set because the constructor
  // started the home scene. They must not be used once a test has destroyed the service.
  Tovana::Network::Token& token() { return *RestAPI::tokenService; }
  Tovana::Network::AppState& appState() { return *RestAPI::appStateService; }

  // Owns the client that http_ points to, so http_ is valid as long as the fixture is.
  NetworkHarness h_;
  engine::ScriptedHttpClient* http_;
  LogCapture log_;
};

TEST_F(ServicesTest, TheRequestOfEveryOperation) {
  const std::vector<Data::StateData> two = {{"a", "1"}, {"b", "2"}};
  // This array goes through the span overload. It also carries a non-ASCII letter, expected in the
  // body unescaped, and an empty state.
  const Data::StateData array[] = {{"x", "é"}, {"y", ""}};
  // With ticket 0 the signature expected below is easy to follow: 1576307242 ^ 0 + 3, with the
  // exclusive-or taken first, gives 1576307245.
  RestAPI::SetSessionTicket(0);
  struct Case {
    std::function<void()> call;
    const char* service;
    std::string body;
  };
  // Some values are there for their edge cases: a quote in the password must be escaped, a single
  // record is sent as an array of one, and slot -1 and empty metadata go out unchanged instead of
  // being refused locally.
  const std::vector<Case> cases = {
      {[&] { token().CreateToken("uu"); }, "Token",
       Envelope("createToken", R"({"appUuid":"uu","posterEnabled":false,)"
                               R"("closeButtonEnabled":false,"controllerEnabled":false})")},
      {[&] { token().GetStatus("t1"); }, "Token", Envelope("getStatus", R"({"token":"t1"})")},
      {[&] { token().KillToken("t1"); }, "Token", Envelope("killToken", R"({"token":"t1"})")},
      {[&] {
         token().Login({"Bětka", "p\"w"}, "t1");
       },
       "Token", Envelope("login", R"({"token":"t1","login":"Bětka","password":"p\"w"})")},
      {[&] { appState().GetAppStates("t"); }, "AppState",
       Envelope("getAppStates", R"({"token":"t"})")},
      {[&] {
         appState().SaveAppState(4, "meta", Data::StateData{"n", "s"}, "t");
       },
       "AppState",
       Envelope(
           "saveAppState",
           R"({"token":"t","slotNumber":4,"metaData":"meta","data":[{"name":"n","state":"s"}]})")},
      {[&] { appState().SaveAppState(5, "", two, "t"); }, "AppState",
       Envelope("saveAppState", R"({"token":"t","slotNumber":5,"metaData":"","data":[)"
                                R"({"name":"a","state":"1"},{"name":"b","state":"2"}]})")},
      {[&] { appState().SaveAppState(-1, "m", std::span(array), "t"); }, "AppState",
       Envelope("saveAppState", R"({"token":"t","slotNumber":-1,"metaData":"m","data":[)"
                                R"({"name":"x","state":"é"},{"name":"y","state":""}]})")},
      {[&] { appState().LoadAppState(2, "level", "t"); }, "AppState",
       Envelope("loadAppState", R"({"token":"t","slotNumber":2,"resourceName":"level"})")},
      {[&] { appState().RemoveAppState(3, "t"); }, "AppState",
       Envelope("removeAppState", R"({"token":"t","slotNumber":3})")},
      {[&] { RestAPI::rankingService->GetRanking("t"); }, "Ranking",
       Envelope("getRanking", R"({"token":"t"})")},
      {[&] { RestAPI::rankingService->SaveRank(2, 150, "t"); }, "Ranking",
       Envelope("saveRank", R"({"token":"t","slotNumber":2,"score":150,"time":0,)"
                            R"("finished":false,"answer":null,"level":0})")},
      {[&] { RestAPI::metricService->GetCounter("hry", "t"); }, "Metric",
       Envelope("getCounter", R"({"token":"t","key":"hry"})")},
      {[&] { RestAPI::metricService->IncrementCounter("hry", 3, "t"); }, "Metric",
       Envelope("incrementCounter",
                R"({"key":"hry","increment":3,"signature":1576307245,"token":"t"})")},
      {[&] { RestAPI::serverStatusService->GetServerStatus("t"); }, "ServerStatus",
       Envelope("getServerStatus", R"({"token":"t"})")},
      {[&] { RestAPI::appConfigService->GetAppConfig("t"); }, "AppConfig",
       Envelope("getAppConfig", R"({"token":"t"})")},
  };
  for (const Case& c : cases) {
    // The count is taken before the call, because the check is that the call itself adds exactly
    // one request, with no frame in between.
    const std::size_t before = http_->sent().size();
    c.call();
    // Sent within the call.
    ASSERT_EQ(http_->sent().size(), before + 1) << c.body;
    const engine::HttpRequest& r = LastSent();
    EXPECT_EQ(r.url, std::string("https://prod.example:8443/rest/") + c.service + "/amfJson");
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.headerName, "Content-Type");
    EXPECT_EQ(r.headerValue, "application/json");
  }
}

TEST_F(ServicesTest, ACallersRecordsMayChangeAfterTheCall) {
  std::vector<Data::StateData> states = {{"a", "1"}};
  appState().SaveAppState(1, "m", states, "t");
  // The body was built during the call, so changing the caller's vector while the request waits
  // must not reach it.
  states[0].state = "changed";
  EXPECT_NE(LastSent().body.find(R"("state":"1")"), std::string::npos);
}

TEST_F(ServicesTest, TokenDecisions) {
  // The recorders are created before the first call so that they are subscribed when the answers
  // are published.
  Published<E::Token_CreateTokenEvent> created;
  Published<E::Token_GetStatusEvent> status;
  Published<E::Token_KillTokenEvent> killed;

  token().CreateToken(nettest::kUuid);
  // The token is taken over into the shared state as well as published. The code in the event is
  // the HTTP status, 200 here.
  AnswerRecord(R"({"flashvars":{"token":"T1","sessionCreated":"true"}})");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].eventStatus, Status::OK);
  EXPECT_EQ(created[0].status, "");
  EXPECT_EQ(created[0].token, "T1");
  EXPECT_EQ(created[0].sessionCreated, "true");
  EXPECT_EQ(created[0].code, 200);
  EXPECT_EQ(RestAPI::Token(), "T1");

  // An empty token is a token.
  token().CreateToken(nettest::kUuid);
  AnswerRecord(R"({"flashvars":{"token":""}})");
  EXPECT_EQ(created.last().eventStatus, Status::OK);
  EXPECT_EQ(created.last().token, "");
  // A member missing from the answer is published as nullopt, which keeps it apart from an empty
  // text.
  EXPECT_EQ(created.last().sessionCreated, std::nullopt);
  EXPECT_EQ(RestAPI::Token(), "");

  // A token is set first so that the refusal can be seen to clear it. The answer without a token
  // is a valid HTTP 200, and it is the missing member that makes it an error.
  RestAPI::SetToken("T2");
  token().CreateToken("unknown");
  AnswerRecord(R"({"flashvars":{}})");
  EXPECT_EQ(created.last().eventStatus, Status::ERROR);
  EXPECT_EQ(created.last().status, "Application with given UUID not found!");
  EXPECT_EQ(created.last().token, std::nullopt);
  EXPECT_EQ(RestAPI::Token(), "");

  // A transport failure leaves the token as it was.
  RestAPI::SetToken("T3");
  token().CreateToken(nettest::kUuid);
  AnswerWith(HttpResponse::HttpFailure(503, "busy"));
  EXPECT_EQ(created.last().eventStatus, Status::HTTP_ERROR);
  EXPECT_EQ(created.last().status, "Http error");
  EXPECT_EQ(created.last().code, 503);
  EXPECT_EQ(RestAPI::Token(), "T3");

  // The comparison is exact: "DEAD" in capitals still counts as OK, and only the lower-case "dead"
  // gives an error and clears the local token.
  for (const char* answer : {"alive", "DEAD", "dead"}) {
    RestAPI::SetToken("T4");
    token().GetStatus("T4");
    AnswerRecord(std::string(R"({"tokenStatus":")") + answer + "\"}");
    const bool dead = std::string(answer) == "dead";
    EXPECT_EQ(status.last().eventStatus, dead ? Status::ERROR : Status::OK) << answer;
    EXPECT_EQ(status.last().status, answer);
    EXPECT_EQ(RestAPI::Token(), dead ? "" : "T4") << answer;
  }

  // The answer "noaction" is the failure here, and it is the failure that clears the local token.
  for (const char* answer : {"killed", "noaction"}) {
    RestAPI::SetToken("T5");
    token().KillToken("T5");
    AnswerRecord(std::string(R"({"tokenStatus":")") + answer + "\"}");
    const bool none = std::string(answer) == "noaction";
    EXPECT_EQ(killed.last().eventStatus, none ? Status::ERROR : Status::OK) << answer;
    EXPECT_EQ(killed.last().status, answer);
    // A successful kill keeps the local token.
    EXPECT_EQ(RestAPI::Token(), none ? "" : "T5") << answer;
  }
}

TEST_F(ServicesTest, LoginDecisions) {
  Published<E::Token_LoginEvent> login;
  const Data::Credentials ema{"Ema", "heslo"};
  // One row is an answer to the login, the outcome and status text it must publish, and whether
  // the user is signed in afterwards.
  struct Case {
    std::function<void()> answer;
    Status outcome;
    const char* status;
    bool signedIn;
  };
  const std::vector<Case> cases = {
      {[&] { AnswerRecord(R"({"status":"OK"})"); }, Status::OK, "OK", true},
      // "ERROR" signs in too: only "fail" does not.
      {[&] { AnswerRecord(R"({"status":"ERROR"})"); }, Status::OK, "ERROR", true},
      {[&] { AnswerRecord(R"({})"); }, Status::OK, "", true},
      {[&] { AnswerRecord(R"({"status":"fail"})"); }, Status::ERROR, "fail", false},
      {[&] { AnswerWith(HttpResponse::NetworkFailure("refused")); }, Status::NETWORK_ERROR,
       "Network error", false},
      {[&] { AnswerWith(HttpResponse::HttpFailure(500)); }, Status::HTTP_ERROR, "Http error",
       false},
  };
  for (const Case& c : cases) {
    // Signed in before, so that a failure shows as signing out.
    RestAPI::SetUserLogged(true);
    RestAPI::SetCredentials({"someone", "old"});
    // The new credentials differ from those set above, so a success shows as "Ema" replacing
    // "someone", and a failure as both fields empty.
    token().Login(ema, "T");
    c.answer();
    EXPECT_EQ(login.last().eventStatus, c.outcome) << c.status;
    EXPECT_EQ(login.last().status, c.status);
    // Transport failures sign the user out as well. This differs from CreateToken, where a
    // transport failure leaves the shared token alone.
    EXPECT_EQ(RestAPI::UserLogged(), c.signedIn) << c.status;
    EXPECT_EQ(RestAPI::Credentials().user, c.signedIn ? "Ema" : "") << c.status;
    EXPECT_EQ(RestAPI::Credentials().password, c.signedIn ? "heslo" : "") << c.status;
    // The host's client must show the same user as the static getter.
    EXPECT_EQ(Tovana::Vilmo::restApi->userEditor, c.signedIn ? "Ema" : "") << c.status;
  }
  // Every row published exactly one event, so no outcome above was left over from the row before.
  EXPECT_EQ(login.size(), cases.size());
  // A login never changes the token.
  RestAPI::SetToken("keep");
  token().Login(ema, "keep");
  AnswerRecord(R"({"status":"OK"})");
  EXPECT_EQ(RestAPI::Token(), "keep");
}

TEST_F(ServicesTest, AppStateDecisions) {
  Published<E::AppState_GetAppStatesEvent> list;
  Published<E::AppState_LoadAppStateEvent> load;
  Published<E::AppState_SaveAppStateEvent> save;
  Published<E::AppState_RemoveAppStateEvent> remove;

  appState().GetAppStates("t");
  // The slots keep the server's order, 2 before 1, and a slot without metadata gets an empty text.
  AnswerRecord(R"({"status":"OK","slots":[{"slotNumber":2,"metadata":"b"},{"slotNumber":1}]})");
  EXPECT_EQ(list.last().eventStatus, Status::OK);
  EXPECT_EQ(list.last().slots, (std::vector<Data::SlotMetadata>{{2, "b"}, {1, ""}}));
  appState().GetAppStates("t");
  // An empty list is a valid result and is published as an empty vector. The nullopt is kept for
  // errors.
  AnswerRecord(R"({"status":"OK","slots":[]})");
  EXPECT_EQ(list.last().slots, std::vector<Data::SlotMetadata>{});
  appState().GetAppStates("t");
  // The slots are left out of the event although the answer contains them: a listener must not use
  // data that came with an ERROR.
  AnswerRecord(R"({"status":"ERROR","slots":[{"slotNumber":2,"metadata":"b"}]})");
  EXPECT_EQ(list.last().eventStatus, Status::ERROR);
  EXPECT_EQ(list.last().status, "ERROR");
  EXPECT_EQ(list.last().slots, std::nullopt);

  appState().LoadAppState(1, "r", "t");
  // The state travels as Base64, and YWJj decodes to "abc".
  AnswerRecord(R"({"status":"OK","state":"YWJj"})");
  EXPECT_EQ(load.last().eventStatus, Status::OK);
  EXPECT_EQ(load.last().state, "abc");
  appState().LoadAppState(1, "r", "t");
  // A missing state is still a success, so a listener has to check the optional even when the
  // status is OK.
  AnswerRecord(R"({"status":"OK"})");
  EXPECT_EQ(load.last().eventStatus, Status::OK);
  EXPECT_EQ(load.last().state, std::nullopt);
  appState().LoadAppState(1, "r", "t");
  AnswerRecord(R"({"status":"ERROR","state":"YWJj"})");
  EXPECT_EQ(load.last().eventStatus, Status::ERROR);
  EXPECT_EQ(load.last().state, std::nullopt);
  // A state that is not Base64 is an unusable answer: nothing is published.
  appState().LoadAppState(1, "r", "t");
  // YWJ has three characters and Base64 comes in groups of four, so decoding fails.
  AnswerRecord(R"({"status":"OK","state":"YWJ"})");
  // The three events are those of the earlier loads. The bad answer adds none and leaves one error
  // in the log instead.
  EXPECT_EQ(load.size(), 3u);
  EXPECT_EQ(log_.CountContaining("The answer to loadAppState cannot be used", LogLevel::Error), 1);

  appState().SaveAppState(1, "m", Data::StateData{"n", "s"}, "t");
  // The status need not be "OK": "Saved" is a success too, and its text is passed on unchanged.
  AnswerRecord(R"({"status":"Saved"})");
  EXPECT_EQ(save.last().eventStatus, Status::OK);
  EXPECT_EQ(save.last().status, "Saved");
  appState().RemoveAppState(1, "t");
  AnswerRecord(R"({"status":"ERROR"})");
  EXPECT_EQ(remove.last().eventStatus, Status::ERROR);
}

TEST_F(ServicesTest, RankingAndMetricDecisions) {
  Published<E::Ranking_GetRankingEvent> ranking;
  Published<E::Ranking_SaveRankEvent> rank;
  Published<E::Metric_GetCounterEvent> counter;
  Published<E::Metric_IncrementCounterEvent> increment;

  RestAPI::rankingService->GetRanking("t");
  AnswerRecord(R"({"status":"OK","entries":[{"nick":"a","score":3}]})");
  EXPECT_EQ(ranking.last().eventStatus, Status::OK);
  EXPECT_EQ(ranking.last().status, "OK");
  RestAPI::rankingService->SaveRank(1, 50, "t");
  AnswerRecord(R"({"status":"OK","credit":5})");
  EXPECT_EQ(rank.last().credit, 5);
  RestAPI::rankingService->SaveRank(1, 50, "t");
  // The credit of 5 in the answer is ignored on ERROR and published as 0. The number is not
  // optional, so the status has to be checked to tell this from a real 0.
  AnswerRecord(R"({"status":"ERROR","credit":5})");
  EXPECT_EQ(rank.last().eventStatus, Status::ERROR);
  EXPECT_EQ(rank.last().credit, 0);

  RestAPI::metricService->GetCounter("k", "t");
  AnswerRecord(R"({"status":"OK","key":"k","count":12})");
  EXPECT_EQ(counter.last().key, "k");
  EXPECT_EQ(counter.last().count, 12);
  RestAPI::metricService->GetCounter("k", "t");
  // On ERROR the key is dropped and the count returns to 0, even though both are in the answer.
  AnswerRecord(R"({"status":"ERROR","key":"k","count":12})");
  EXPECT_EQ(counter.last().eventStatus, Status::ERROR);
  EXPECT_EQ(counter.last().key, std::nullopt);
  EXPECT_EQ(counter.last().count, 0);

  log_.Clear();
  RestAPI::metricService->IncrementCounter("k", 1, "t");
  // The answer's own "code" text is logged at Info level and is not what the event carries: the
  // event's code remains the HTTP status 200.
  AnswerRecord(R"({"status":"ERROR","code":"BAD_SIGNATURE"})");
  EXPECT_EQ(increment.last().eventStatus, Status::ERROR);
  EXPECT_EQ(increment.last().status, "ERROR");
  EXPECT_EQ(increment.last().code, 200);
  EXPECT_TRUE(log_.Has("BAD_SIGNATURE", LogLevel::Info));
}

TEST_F(ServicesTest, TheSignatureWrapsAndNothingOfItIsLogged) {
  using Tovana::Network::Metric;
  const std::int32_t planck = 1576307242;
  // The signature is the first value exclusive-or the ticket, plus the increment. Ticket 0 leaves
  // the first value as it is, and increment 0 leaves the exclusive-or alone.
  EXPECT_EQ(Metric::Signature(planck, 0, 5), planck + 5);
  EXPECT_EQ(Metric::Signature(planck, 42, 0), planck ^ 42);
  // The sum wraps in 32 bits instead of overflowing: 0x7fffffff + 1 gives INT32_MIN. In the next
  // line -1 ^ 0x7fffffff is INT32_MIN, and adding -1 wraps to INT32_MAX.
  EXPECT_EQ(Metric::Signature(0x7fffffff, 0, 1), INT32_MIN);
  EXPECT_EQ(Metric::Signature(-1, 0x7fffffff, -1), INT32_MAX);

  // Two increments of one key in one frame: the same ticket, two requests.
  RestAPI::SetSessionTicket(0x7ffffff0);
  log_.Clear();
  RestAPI::metricService->IncrementCounter("k", 0x7fffffff, "t");
  RestAPI::metricService->IncrementCounter("k", 0x7fffffff, "t");
  ASSERT_EQ(http_->sent().size(), 2u);
  // In numbers: 0x5DF48A2A ^ 0x7FFFFFF0 = 0x220B75DA, and adding 0x7FFFFFFF gives 0xA20B75D9,
  // which is negative as a signed 32-bit value. The request must therefore carry a minus sign, and
  // the check below makes sure that these inputs really wrap.
  const std::int32_t expected = Metric::Signature(planck, 0x7ffffff0, 0x7fffffff);
  EXPECT_LT(expected, 0);
  for (const auto& sent : http_->sent()) {
    EXPECT_NE(sent.request.body.find("\"signature\":" + std::to_string(expected)),
              std::string::npos);
  }
  // Neither the signature nor the constant it starts from may appear in any message, whatever its
  // level.
  for (const auto& e : log_.Entries()) {
    EXPECT_EQ(e.text.find(std::to_string(expected)), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find(std::to_string(planck)), std::string::npos) << e.text;
  }
}

TEST_F(ServicesTest, ServerStatusInLocalTime) {
  // A fixed zone makes the expected local times independent of the machine. In the POSIX notation
  // the sign is reversed, so CET-1 is one hour ahead of UTC. tzset makes the C library read the
  // new value.
  setenv("TZ", "CET-1", 1);
  tzset();
  Published<E::ServerStatus_GetServerStatusEvent> status;
  RestAPI::serverStatusService->GetServerStatus("t");
  AnswerRecord(R"({"status":"OK","now":0})");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status.last().milliseconds, 0);
  // The epoch is 01:00 local time in this zone.
  EXPECT_EQ(status.last().dateTime, (E::LocalDateTime{1970, 1, 1, 1, 0, 0, 0}));
  RestAPI::serverStatusService->GetServerStatus("t");
  // One millisecond before the epoch has to round down to 00:59:59 with 999 ms. Dividing towards
  // zero would give a wrong second and a negative remainder.
  AnswerRecord(R"({"status":"OK","now":-1})");
  EXPECT_EQ(status.last().dateTime, (E::LocalDateTime{1970, 1, 1, 0, 59, 59, 999}));
  RestAPI::serverStatusService->GetServerStatus("t");
  // This is the last millisecond of the year 9999 in UTC. One hour ahead it would fall in the year
  // 10000.
  AnswerRecord(R"({"status":"OK","now":253402300799999})");
  // Past the end of the year 9999 in this zone: held at the end.
  EXPECT_EQ(status.last().dateTime, (E::LocalDateTime{9999, 12, 31, 23, 59, 59, 999}));
  // Outside the years 1 to 9999: unusable, nothing published.
  for (const char* now : {"253402300800000", "-62135596800001", "9223372036854775807"}) {
    RestAPI::serverStatusService->GetServerStatus("t");
    AnswerRecord(std::string(R"({"status":"OK","now":)") + now + "}");
  }
  // Three events from the three usable answers, so the three values out of range published
  // nothing.
  EXPECT_EQ(status.size(), 3u);
  RestAPI::serverStatusService->GetServerStatus("t");
  AnswerRecord(R"({"status":"ERROR","now":5})");
  EXPECT_EQ(status.last().eventStatus, Status::ERROR);
  EXPECT_EQ(status.last().milliseconds, 0);
  EXPECT_EQ(status.last().dateTime, std::nullopt);
  // The zone belongs to the whole process, so it is removed again for the tests that follow.
  unsetenv("TZ");
  tzset();
}

TEST_F(ServicesTest, AppConfigDecisions) {
  Published<E::AppConfig_GetAppConfigEvent> config;
  const std::string full =
      R"({"status":"OK","integrativeContainer":{"urnServiceUrl":"https://u/rest"},)"
      R"("flashvars":{"token":"cfg","sessionTicket":42},"velt":{"appUrnPath":"https://u/web/"},)"
      R"("application":{"name":"Pexeso","version":"1.0.0","saveStateEnabled":true,)"
      R"("saveScoreEnabled":false,"saveStateMaxSlots":10},)"
      R"("player":{"nick":"Ema","gender":"f","logged":" True ","id":7}})";
  // The value -1 occurs in no answer here, so it would show that the listener was not called.
  int ticketSeenByListener = -1;
  // This second listener reads the shared ticket while the event is being published. It proves
  // that the ticket is stored first, so a listener may send a signed increment straight away.
  E::AppConfig_GetAppConfigEvent::AddEventListener(
      E::AppConfig_GetAppConfigEvent::Type::GET_APP_CONFIG,
      {&ticketSeenByListener,
       [&](const auto&) { ticketSeenByListener = RestAPI::SessionTicket(); }});
  // The shared token differs from the "cfg" in the answer, so that taking it over by mistake would
  // show.
  RestAPI::SetToken("own");
  RestAPI::appConfigService->GetAppConfig("own");
  AnswerRecord(full);
  ASSERT_EQ(config.size(), 1u);
  // A reference to the latest event, read before the next answer is published below.
  const auto& p = config.last();
  EXPECT_EQ(p.eventStatus, Status::OK);
  // The event passes on the whole answer text with its envelope, not just the record.
  EXPECT_EQ(p.config, Answer(full));
  EXPECT_EQ(p.urnServiceUrl, "https://u/rest");
  EXPECT_EQ(p.appUrnPath, "https://u/web/");
  EXPECT_EQ(p.token, "cfg");
  EXPECT_EQ(p.sessionTicket, 42);
  EXPECT_EQ(p.applicationName, "Pexeso");
  EXPECT_EQ(p.applicationVersion, "1.0.0");
  EXPECT_TRUE(p.saveStateEnabled);
  EXPECT_FALSE(p.saveScoreEnabled);
  EXPECT_EQ(p.saveStateMaxSlots, 10);
  EXPECT_EQ(p.playerName, "Ema");
  EXPECT_EQ(p.playerGender, "f");
  // The logged text was " True ", so blanks around it and capitals are accepted.
  EXPECT_TRUE(p.playerLogged);
  EXPECT_EQ(p.playerId, 7);
  EXPECT_EQ(ticketSeenByListener, 42);
  // Only the payload carries the configuration's token.
  EXPECT_EQ(RestAPI::Token(), "own");
  // The next increment is signed with the new ticket.
  RestAPI::metricService->IncrementCounter("k", 1, "own");
  // With ticket 42 and increment 1 this is 1576307242 ^ 42 = 1576307200, plus 1 = 1576307201.
  EXPECT_NE(
      LastSent().body.find("\"signature\":" +
                           std::to_string(Tovana::Network::Metric::Signature(1576307242, 42, 1))),
      std::string::npos);
  // Answers the waiting increment. If it were left open, the next scripted answer would go to it
  // instead of to the configuration request.
  AnswerRecord(R"({"status":"OK","code":"INCREMENTED"})");

  // Without the player's values.
  RestAPI::appConfigService->GetAppConfig("own");
  // A successful answer without a player gives empty texts and a user who is not logged in. An
  // ERROR gives nullopt for the same fields.
  AnswerRecord(R"({"status":"OK","flashvars":{"sessionTicket":43}})");
  EXPECT_EQ(config.last().playerName, "");
  EXPECT_EQ(config.last().playerGender, "");
  EXPECT_FALSE(config.last().playerLogged);
  EXPECT_EQ(RestAPI::SessionTicket(), 43);

  // ERROR keeps the ticket.
  RestAPI::appConfigService->GetAppConfig("own");
  AnswerRecord(R"({"status":"ERROR","flashvars":{"sessionTicket":44}})");
  EXPECT_EQ(config.last().eventStatus, Status::ERROR);
  EXPECT_EQ(config.last().playerName, std::nullopt);
  EXPECT_EQ(RestAPI::SessionTicket(), 43);

  // A logged text other than true or false: unusable, but the ticket is taken over already.
  RestAPI::appConfigService->GetAppConfig("own");
  AnswerRecord(R"({"status":"OK","flashvars":{"sessionTicket":45},"player":{"logged":"yes"}})");
  // Still the three events from before. The ticket below has nevertheless moved from 43 to 45, so
  // an unusable answer is not without effect here.
  EXPECT_EQ(config.size(), 3u);
  EXPECT_EQ(RestAPI::SessionTicket(), 45);
}

TEST_F(ServicesTest, TheContainersConfigurationIsReadAsABareRecord) {
  using M = Tovana::Network::AppConfig_GetAppConfig;
  M::ResponseData d;
  // The container hands over the record alone, without the version, headers and bodies around it.
  // The error text is optional, and nullptr is accepted in its place.
  ASSERT_TRUE(M::ResponseConfig(
      R"({"player":{"logged":"false","nick":"x"},"flashvars":{"sessionTicket":9}})", d, nullptr));
  EXPECT_EQ(d.player.logged, "false");
  EXPECT_EQ(d.player.nick, "x");
  EXPECT_EQ(d.flashvars.sessionTicket, 9);
  std::string error;
  // The top level must be an object.
  EXPECT_FALSE(M::ResponseConfig("[]", d, &error));
  // A number given as text is not converted but refused, and the message names the path of the
  // member at fault.
  EXPECT_FALSE(M::ResponseConfig(R"({"player":{"id":"7"}})", d, &error));
  EXPECT_NE(error.find("config.player.id"), std::string::npos) << error;
}

// The failure rows of the request cycle, the same for every operation (shown with getStatus).
TEST_F(ServicesTest, TransportFailuresAndUnreadableAnswers) {
  Published<E::Token_GetStatusEvent> status;
  RestAPI::SetToken("T");
  HttpResponse refused = HttpResponse::NetworkFailure("Failed to connect: Couldn't connect");
  token().GetStatus("T");
  AnswerWith(refused);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].eventStatus, Status::NETWORK_ERROR);
  EXPECT_EQ(status[0].status, "Network error");
  EXPECT_EQ(status[0].error, "Failed to connect: Couldn't connect");
  // No HTTP status was received, so the code is 0.
  EXPECT_EQ(status[0].code, 0);

  // The body of an error status is not read, even a valid answer's.
  token().GetStatus("T");
  // The body is a well-formed answer with "dead". Had it been read, the shared token would have
  // been cleared, so the unchanged "T" proves that the HTTP status is decided first.
  AnswerWith(HttpResponse::HttpFailure(404, Answer(R"({"tokenStatus":"dead"})")));
  EXPECT_EQ(status[1].eventStatus, Status::HTTP_ERROR);
  EXPECT_EQ(status[1].status, "Http error");
  EXPECT_EQ(status[1].code, 404);
  EXPECT_EQ(RestAPI::Token(), "T");

  // The texts fail at successive depths: no JSON, no object, no bodies, no data, a record that is
  // no object, and finally a tokenStatus of the wrong type.
  const char* unreadable[] = {
      "<html>no</html>",
      "",
      "[1]",
      R"({"version":3,"headers":[],"bodies":[]})",
      R"({"version":3})",
      R"({"version":3,"headers":[],"bodies":[{"data":[]}]})",
      R"({"version":3,"headers":[],"bodies":[{}]})",
      R"({"version":3,"headers":[],"bodies":[{"data":["x"]}]})",
      R"({"version":3,"headers":[],"bodies":[{"data":[{"tokenStatus":5}]}]})",
      R"({"version":3,"headers":[],"bodies":[{"data":[{"tokenStatus":["dead"]}]}]})",
  };
  log_.Clear();
  for (const char* text : unreadable) {
    token().GetStatus("T");
    AnswerWith(HttpResponse::Ok(text));
  }
  // The two events are the transport failures from above. Each unreadable answer leaves one error
  // in the log and no event, so a listener waiting for a reply hears nothing.
  EXPECT_EQ(status.size(), 2u);
  EXPECT_EQ(log_.CountContaining("The answer to getStatus cannot be used", LogLevel::Error),
            static_cast<int>(std::size(unreadable)));
  // One of the texts holds "dead" inside an array. It must not be taken for the status and clear
  // the token.
  EXPECT_EQ(RestAPI::Token(), "T");
  // The requests have to be finished as well, even though nothing was published for them.
  EXPECT_EQ(h_.engine().services().http().inFlight(), 0);

  // Members the record does not declare, further bodies and data records are ignored.
  token().GetStatus("T");
  // The headers are missing, the version is a text, the second body is a number and the second
  // record has a bad type. None of it matters, because the first record of the first body is the
  // one that is read.
  AnswerWith(HttpResponse::Ok(
      R"({"bodies":[{"data":[{"tokenStatus":"alive","x":[1]},{"tokenStatus":5}]},7],"version":"x"})"));
  EXPECT_EQ(status.size(), 3u);
  EXPECT_EQ(status[2].status, "alive");
}

TEST_F(ServicesTest, TwoRequestsOfOneOperationAnsweredInReverseOrder) {
  Published<E::Token_CreateTokenEvent> created;
  token().CreateToken(nettest::kUuid);
  token().CreateToken(nettest::kUuid);
  ASSERT_EQ(http_->sent().size(), 2u);
  // The first request's answer comes two frames after the second's.
  http_->Script("", HttpResponse::Ok(Answer(R"({"flashvars":{"token":"first"}})")), 3);
  // The responses are given to the waiting requests in the order they were sent, and the last
  // argument is the delay in frames: 3 for the first request, 1 for the second.
  http_->Script("", HttpResponse::Ok(Answer(R"({"flashvars":{"token":"second"}})")), 1);
  h_.Step();
  // After one frame the second request alone has completed, and its token is the shared one for
  // the moment.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].token, "second");
  EXPECT_EQ(RestAPI::Token(), "second");
  h_.Frames(2);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].token, "first");
  // The last answer to complete wins.
  EXPECT_EQ(RestAPI::Token(), "first");
}

TEST_F(ServicesTest, ARoutineEndedEarlyCancelsItsRequestAndPublishesNothing) {
  Published<E::Token_LoginEvent> login;
  RestAPI::SetUserLogged(true);
  RestAPI::SetCredentials({"Ema", "x"});
  // The login uses another user than the one signed in, so any change of the shared state would
  // show.
  token().Login({"Karel", "y"}, "T");
  // The service goes (its routine with it) while the request waits.
  h_.world().Destroy(RestAPI::tokenService.get());
  h_.Step();
  EXPECT_EQ(http_->cancelled(), 1);
  // An answer is offered after the cancellation. A routine that was still alive would publish it
  // and sign the user out.
  http_->Script("", HttpResponse::NetworkFailure("late"));
  h_.Frames(2);
  EXPECT_EQ(login.size(), 0u);
  // Shared state as it was: not even the failure's sign-out.
  EXPECT_TRUE(RestAPI::UserLogged());
  EXPECT_EQ(RestAPI::Credentials().user, "Ema");
}

TEST_F(ServicesTest, ARequestInFlightSurvivesSceneLoads) {
  Published<E::Token_GetStatusEvent> status;
  token().GetStatus("T");
  // Leaving the home scene and coming back must neither cancel the request nor lose its listener.
  // The answer is delivered only after both loads.
  h_.Load("2 Game");
  h_.Load("1 Home");
  EXPECT_EQ(http_->cancelled(), 0);
  AnswerRecord(R"({"tokenStatus":"alive"})");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].status, "alive");
}

TEST_F(ServicesTest, ARequestKeepsTheAddressItStartedWith) {
  token().GetStatus("T");
  // The server changes while the first request is waiting. Its address was settled when the call
  // was made, so just the second request goes to the test server.
  RestAPI::SetServerMobile(RestAPI::TargetServer::TEST);
  token().GetStatus("T");
  ASSERT_EQ(http_->sent().size(), 2u);
  EXPECT_EQ(http_->sent()[0].request.url, "https://prod.example:8443/rest/Token/amfJson");
  EXPECT_EQ(http_->sent()[1].request.url, "https://test.example/rest/Token/amfJson");
}

}  // namespace
