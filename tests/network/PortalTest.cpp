// The six services against the local portal over verified TLS, through the real HTTP client:
// the decisions of every operation on the portal's real answers, every failure row reached with
// the portal's fault controls, trust, answers completing in reverse order, and a routine ended
// while its request is under way.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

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
#include "tests/network/PortalHarness.h"

namespace {

using engine::LogLevel;
using nettest::PortalTest;
using nettest::Published;
using Tovana::Network::RestAPI;
namespace E = Tovana::Network::Events;
namespace Data = Tovana::Network::Data;
using Status = E::ServiceStatus;
using Json = nlohmann::ordered_json;

// Tests here begin with a running portal and a loaded home scene, then call the services held by
// RestAPI and wait for the events they publish. A recorder counts from its creation to the end of
// its scope, so waits within one test are cumulative: the second answer to an operation is awaited
// with 2 and read at index 1.
class ServicesAtThePortal : public PortalTest {
 protected:
  // The portal has to be up first, because StartGame reads its address and CA file.
  void SetUp() override {
    PortalTest::SetUp();
    StartGame();
  }
  // A new token, taken into the client's state; the test fails when there is none.
  std::string NewToken() {
    // The recorder subscribes before the request is sent, so the answer cannot slip past it.
    Published<E::Token_CreateTokenEvent> created;
    RestAPI::tokenService->CreateToken(RestAPI::Uuid());
    EXPECT_TRUE(WaitFor(created));
    EXPECT_EQ(created.last().eventStatus, Status::OK) << created.last().error;
    // The token is read from the client's state instead of the payload, so callers get what the
    // client itself will go on using.
    return RestAPI::Token();
  }
  // A token signed in as a new account.
  std::string SignedIn(const std::string& nick = "ema") {
    // The account must exist at the portal before the login below. Each test has its own portal,
    // so the default name can be used again in another test without clashing.
    EXPECT_TRUE(portal_->addUser(nick, "heslo-123"));
    const std::string token = NewToken();
    Published<E::Token_LoginEvent> login;
    RestAPI::tokenService->Login({nick, "heslo-123"}, token);
    EXPECT_TRUE(WaitFor(login));
    EXPECT_EQ(login.last().eventStatus, Status::OK);
    return token;
  }
};

// Follows one token through its life: created, alive, signed in after a wrong password, killed,
// killed again and reported dead. It ends with an application the portal does not know. Along the
// way it checks when the client keeps its token and when it drops it.
TEST_F(ServicesAtThePortal, TokensAndSigningIn) {
  Published<E::Token_CreateTokenEvent> created;
  RestAPI::tokenService->CreateToken(RestAPI::Uuid());
  ASSERT_TRUE(WaitFor(created));
  EXPECT_EQ(created[0].eventStatus, Status::OK);
  // A successful createToken carries an empty status text, whereas getStatus below reports
  // "alive"; eventStatus is the member to compare across operations.
  EXPECT_EQ(created[0].status, "");
  ASSERT_TRUE(created[0].token);
  EXPECT_FALSE(created[0].token->empty());
  EXPECT_EQ(created[0].sessionCreated, "true");
  EXPECT_EQ(created[0].code, 200);
  EXPECT_EQ(created[0].error, "");
  const std::string token = RestAPI::Token();
  EXPECT_EQ(token, *created[0].token);

  Published<E::Token_GetStatusEvent> status;
  RestAPI::tokenService->GetStatus(token);
  ASSERT_TRUE(WaitFor(status));
  EXPECT_EQ(status[0].eventStatus, Status::OK);
  EXPECT_EQ(status[0].status, "alive");

  // The accented name and password check that text outside ASCII reaches the portal intact and
  // comes back in the stored credentials.
  ASSERT_TRUE(portal_->addUser("bětka", "heslo-123"));
  Published<E::Token_LoginEvent> login;
  // A wrong password is an answer the portal gives properly, so it counts as ERROR and not as an
  // HTTP or network failure. The same token is used for the correct attempt, so a failed login
  // does not spoil it.
  RestAPI::tokenService->Login({"bětka", "špatné"}, token);
  ASSERT_TRUE(WaitFor(login));
  EXPECT_EQ(login[0].eventStatus, Status::ERROR);
  EXPECT_EQ(login[0].status, "fail");
  EXPECT_FALSE(RestAPI::UserLogged());
  RestAPI::tokenService->Login({"bětka", "heslo-123"}, token);
  ASSERT_TRUE(WaitFor(login, 2));
  EXPECT_EQ(login[1].eventStatus, Status::OK);
  EXPECT_TRUE(RestAPI::UserLogged());
  EXPECT_EQ(RestAPI::Credentials().user, "bětka");

  Published<E::Token_KillTokenEvent> killed;
  // A successful kill leaves the token in the client's state. The second kill finds nothing to do,
  // is reported as an ERROR, and that outcome is what empties the state.
  RestAPI::tokenService->KillToken(token);
  ASSERT_TRUE(WaitFor(killed));
  EXPECT_EQ(killed[0].eventStatus, Status::OK);
  EXPECT_EQ(killed[0].status, "killed");
  EXPECT_EQ(RestAPI::Token(), token);
  RestAPI::tokenService->KillToken(token);
  ASSERT_TRUE(WaitFor(killed, 2));
  EXPECT_EQ(killed[1].eventStatus, Status::ERROR);
  EXPECT_EQ(killed[1].status, "noaction");
  EXPECT_EQ(RestAPI::Token(), "");

  // The state is already empty here, so the dead token is put back; otherwise the check that a
  // "dead" answer clears it would pass without proving anything.
  RestAPI::SetToken(token);
  RestAPI::tokenService->GetStatus(token);
  ASSERT_TRUE(WaitFor(status, 2));
  EXPECT_EQ(status[1].eventStatus, Status::ERROR);
  EXPECT_EQ(status[1].status, "dead");
  EXPECT_EQ(RestAPI::Token(), "");

  // Planted for the same reason: a createToken the portal refuses must clear an older token. A
  // request that fails in transport leaves it alone, as the refused connection test shows.
  RestAPI::SetToken("kept");
  RestAPI::tokenService->CreateToken("00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(WaitFor(created, 2));
  EXPECT_EQ(created[1].eventStatus, Status::ERROR);
  // The portal's own explanation arrives in the status text, and the token is absent instead of
  // empty.
  EXPECT_EQ(created[1].status, "Application with given UUID not found!");
  EXPECT_EQ(created[1].token, std::nullopt);
  EXPECT_EQ(RestAPI::Token(), "");
}

// Saves two values into one slot, lists the slot, loads one value back, removes the slot and tries
// to load it again. A token nobody has signed in with is tried first.
TEST_F(ServicesAtThePortal, SavedStates) {
  Published<E::AppState_SaveAppStateEvent> save;
  Published<E::AppState_GetAppStatesEvent> list;
  Published<E::AppState_LoadAppStateEvent> load;
  Published<E::AppState_RemoveAppStateEvent> remove;
  // Nobody signed in: the service refuses.
  const std::string anonymous = NewToken();
  RestAPI::appStateService->GetAppStates(anonymous);
  ASSERT_TRUE(WaitFor(list));
  EXPECT_EQ(list[0].eventStatus, Status::ERROR);
  // Absent slots mean that the list was refused; an account with nothing saved would be a
  // different case from this one.
  EXPECT_EQ(list[0].slots, std::nullopt);

  // This creates a second token and signs it in, so the anonymous one plays no further part.
  const std::string token = SignedIn();
  // The emoji take four bytes each in UTF-8 and must survive the trip out and back. With two
  // values in the slot, the load below also shows that the name picks the right one.
  const Data::StateData states[] = {{"board", "karty: 🐻 a 🦊"}, {"score", "3:2"}};
  RestAPI::appStateService->SaveAppState(2, "hra", std::span(states), token);
  ASSERT_TRUE(WaitFor(save));
  EXPECT_EQ(save[0].eventStatus, Status::OK) << save[0].status;
  RestAPI::appStateService->GetAppStates(token);
  ASSERT_TRUE(WaitFor(list, 2));
  EXPECT_EQ(list[1].eventStatus, Status::OK);
  // The listing gives back the slot number and the description passed to SaveAppState, not the
  // saved values.
  EXPECT_EQ(list[1].slots, (std::vector<Data::SlotMetadata>{{2, "hra"}}));
  RestAPI::appStateService->LoadAppState(2, "board", token);
  ASSERT_TRUE(WaitFor(load));
  EXPECT_EQ(load[0].eventStatus, Status::OK);
  EXPECT_EQ(load[0].state, "karty: 🐻 a 🦊");
  RestAPI::appStateService->RemoveAppState(2, token);
  ASSERT_TRUE(WaitFor(remove));
  EXPECT_EQ(remove[0].eventStatus, Status::OK);
  // Loading from the removed slot is an ERROR with no state, which a caller can tell apart from a
  // saved empty text.
  RestAPI::appStateService->LoadAppState(2, "board", token);
  ASSERT_TRUE(WaitFor(load, 2));
  EXPECT_EQ(load[1].eventStatus, Status::ERROR);
  EXPECT_EQ(load[1].state, std::nullopt);
}

// The order matters in the middle: an increment is tried before the configuration is read and
// repeated after it, because reading the configuration supplies the session ticket that signs the
// counter requests.
TEST_F(ServicesAtThePortal, RanksCountersTimeAndConfiguration) {
  const std::string token = SignedIn();
  Published<E::Ranking_SaveRankEvent> rank;
  Published<E::Ranking_GetRankingEvent> ranking;
  RestAPI::rankingService->SaveRank(1, 150, token);
  ASSERT_TRUE(WaitFor(rank));
  EXPECT_EQ(rank[0].eventStatus, Status::OK);
  // The credit comes back from the portal: a rank of 150 earns 15.
  EXPECT_EQ(rank[0].credit, 15);
  RestAPI::rankingService->GetRanking(token);
  ASSERT_TRUE(WaitFor(ranking));
  EXPECT_EQ(ranking[0].eventStatus, Status::OK);

  // Signed with ticket 0 before the configuration is read: the portal refuses it.
  Published<E::Metric_IncrementCounterEvent> increment;
  RestAPI::metricService->IncrementCounter("hry", 2, token);
  ASSERT_TRUE(WaitFor(increment));
  EXPECT_EQ(increment[0].eventStatus, Status::ERROR);
  // The event says just ERROR; the portal's reason is found in the log, at Info level.
  EXPECT_TRUE(log_.Has("BAD_SIGNATURE", LogLevel::Info));

  Published<E::AppConfig_GetAppConfigEvent> config;
  // Besides publishing the event, this stores the answer's session ticket in the client, from
  // where the increments below take it.
  RestAPI::appConfigService->GetAppConfig(token);
  ASSERT_TRUE(WaitFor(config));
  EXPECT_EQ(config[0].eventStatus, Status::OK);
  EXPECT_EQ(config[0].playerName, "ema");
  EXPECT_TRUE(config[0].playerLogged);
  EXPECT_EQ(config[0].applicationName, "Pexeso");
  EXPECT_EQ(config[0].token, token);
  EXPECT_EQ(RestAPI::SessionTicket(), config[0].sessionTicket);
  // The published text still contains the "bodies" member that wraps every record, so it holds
  // more than the configuration record alone.
  EXPECT_NE(config[0].config->find("\"bodies\""), std::string::npos);

  // Both are sent without waiting for each other. The wait is for three payloads because the
  // refused increment is already in the recorder.
  RestAPI::metricService->IncrementCounter("hry", 2, token);
  RestAPI::metricService->IncrementCounter("hry", 3, token);
  ASSERT_TRUE(WaitFor(increment, 3));
  EXPECT_EQ(increment[1].eventStatus, Status::OK);
  EXPECT_EQ(increment[2].eventStatus, Status::OK);
  Published<E::Metric_GetCounterEvent> counter;
  RestAPI::metricService->GetCounter("hry", token);
  ASSERT_TRUE(WaitFor(counter));
  EXPECT_EQ(counter[0].key, "hry");
  // 2 + 3 = 5. Had the refused increment been counted as well, the result would be 7.
  EXPECT_EQ(counter[0].count, 5);

  Published<E::ServerStatus_GetServerStatusEvent> status;
  // The portal runs on this machine and shares its clock, so the answer should lie close to this
  // moment; the check allows a minute either way.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  RestAPI::serverStatusService->GetServerStatus(token);
  ASSERT_TRUE(WaitFor(status));
  EXPECT_EQ(status[0].eventStatus, Status::OK);
  EXPECT_NEAR(static_cast<double>(status[0].milliseconds), static_cast<double>(before), 60000.0);
  ASSERT_TRUE(status[0].dateTime);
  // The payload's date is in local time, so the expected one is worked out from the same
  // milliseconds: divided by 1000 for whole seconds, then converted with the local zone. tm_year
  // counts from 1900.
  const std::time_t seconds = static_cast<std::time_t>(status[0].milliseconds / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  EXPECT_EQ(status[0].dateTime->year, local.tm_year + 1900);
  EXPECT_EQ(status[0].dateTime->hour, local.tm_hour);
}

// The failure rows of the request cycle, each reached with one of the portal's faults.
TEST_F(ServicesAtThePortal, TransportFailures) {
  // One recorder serves all the rows, so row n waits for n payloads in total.
  Published<E::Token_GetStatusEvent> status;
  // The code is the HTTP status as far as one was received: 0 when the connection was reset before
  // an answer, but 200 for the truncated answer, whose status line arrived before the transfer
  // broke off.
  struct Case {
    Json fault;
    Status outcome;
    long code;
    const char* error;  // contained in the payload's error
  };
  const Case cases[] = {
      {{{"operation", "getStatus"}, {"kind", "status"}, {"status", 404}},
       Status::HTTP_ERROR,
       404,
       "404"},
      {{{"operation", "getStatus"}, {"kind", "status"}, {"status", 500}},
       Status::HTTP_ERROR,
       500,
       "500"},
      // libcurl sends once more on a new connection when a kept one dies: two resets reach us.
      {{{"operation", "getStatus"}, {"kind", "reset"}, {"count", 2}}, Status::NETWORK_ERROR, 0, ""},
      {{{"operation", "getStatus"}, {"kind", "truncate"}},
       Status::NETWORK_ERROR,
       200,
       "transfer closed"},
  };
  // Gives the state something to lose: none of these failures may clear the token, since they say
  // nothing about whether it is valid.
  RestAPI::SetToken("T");
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    Fault(c.fault);
    RestAPI::tokenService->GetStatus("T");
    ASSERT_TRUE(WaitFor(status, ++n));
    const auto& p = status.last();
    EXPECT_EQ(p.eventStatus, c.outcome);
    EXPECT_EQ(p.status, c.outcome == Status::HTTP_ERROR ? "Http error" : "Network error");
    EXPECT_EQ(p.code, c.code);
    // The reset row expects an empty text, which find matches in any string. For that row the
    // check below does the work, by requiring some message to be there.
    EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    EXPECT_FALSE(p.error.empty());
    EXPECT_EQ(RestAPI::Token(), "T");
    // Removes whatever is left of this row's fault, so that it cannot hit the next row's request.
    ClearFaults();
  }
}

// An answer that arrives with status 200 but cannot be understood leads to one logged error and no
// event, so listeners hear nothing at all. The rows go from text that is not JSON to single
// members with a wrong type or range.
TEST_F(ServicesAtThePortal, UnreadableAnswersPublishNothing) {
  // Signing in comes before the first fault is set, so the preparation gets genuine answers.
  const std::string token = SignedIn();
  Published<E::Token_GetStatusEvent> status;
  Published<E::AppState_LoadAppStateEvent> load;
  Published<E::AppConfig_GetAppConfigEvent> config;
  Published<E::ServerStatus_GetServerStatusEvent> time;
  // Wraps a record in the envelope the client expects, so the record itself is the one thing wrong
  // with the answer.
  auto body = [](const std::string& op, const std::string& record) {
    return Json{{"operation", op},
                {"kind", "body"},
                {"status", 200},
                {"body", R"({"version":3,"headers":[],"bodies":[{"data":[)" + record + "]}]}"}};
  };
  struct Case {
    Json fault;
    std::function<void()> call;
    const char* operation;
  };
  // The two getServerStatus times lie just outside the years 1 to 9999: 253402300800000 ms is the
  // first instant of the year 10000 in UTC, and -62135596800001 ms is one millisecond before the
  // year 1 begins.
  const Case cases[] = {
      {{{"operation", "getStatus"}, {"kind", "notJson"}},
       [&] { RestAPI::tokenService->GetStatus(token); },
       "getStatus"},
      {{{"operation", "getStatus"}, {"kind", "emptyBodies"}},
       [&] { RestAPI::tokenService->GetStatus(token); },
       "getStatus"},
      {{{"operation", "getStatus"}, {"kind", "emptyData"}},
       [&] { RestAPI::tokenService->GetStatus(token); },
       "getStatus"},
      {{{"operation", "getStatus"}, {"kind", "wrongTypes"}},
       [&] { RestAPI::tokenService->GetStatus(token); },
       "getStatus"},
      {{{"operation", "getAppConfig"},
        {"kind", "wrongTypes"},
        {"member", "flashvars.sessionTicket"}},
       [&] { RestAPI::appConfigService->GetAppConfig(token); },
       "getAppConfig"},
      {body("loadAppState", R"({"status":"OK","state":"not base64!"})"),
       [&] { RestAPI::appStateService->LoadAppState(1, "x", token); }, "loadAppState"},
      {body("getAppConfig",
            R"({"status":"OK","player":{"logged":"maybe"},"flashvars":{"sessionTicket":77}})"),
       [&] { RestAPI::appConfigService->GetAppConfig(token); }, "getAppConfig"},
      {body("getServerStatus", R"({"status":"OK","now":253402300800000})"),
       [&] { RestAPI::serverStatusService->GetServerStatus(token); }, "getServerStatus"},
      {body("getServerStatus", R"({"status":"OK","now":-62135596800001})"),
       [&] { RestAPI::serverStatusService->GetServerStatus(token); }, "getServerStatus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    // Emptied for each row, so the count of exactly one below belongs to this answer alone.
    log_.Clear();
    Fault(c.fault);
    c.call();
    // There is no event to wait for, so the test waits until no request is in flight; by then the
    // answer has been handled.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(log_.CountContaining(std::string("The answer to ") + c.operation + " cannot be used",
                                   LogLevel::Error),
              1);
  }
  EXPECT_EQ(status.size() + load.size() + config.size() + time.size(), 0u);
  // The ticket of the answer whose player record was unusable stays in force.
  EXPECT_EQ(RestAPI::SessionTicket(), 77);
}

// Requests of one operation may overlap, and each must be matched with its own answer whichever
// comes first.
TEST_F(ServicesAtThePortal, TwoRequestsOfOneOperationInOneFrameAnsweredInReverseOrder) {
  // The first of them to reach the portal is answered 600 ms late.
  Fault({{"operation", "createToken"}, {"kind", "delay"}, {"delayMs", 600}});
  Published<E::Token_CreateTokenEvent> created;
  RestAPI::tokenService->CreateToken(RestAPI::Uuid());
  RestAPI::tokenService->CreateToken(RestAPI::Uuid());
  // Checked before any frame is stepped: both requests count as in flight as soon as they are
  // made, and the second neither waits for the first nor replaces it.
  EXPECT_EQ(h().services().http().inFlight(), 2);
  ASSERT_TRUE(WaitFor(created, 1));
  const auto first = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor(created, 2));
  // The delayed answer should follow about 600 ms after the prompt one. Asking for more than 300
  // leaves room for slow scheduling and still rules out two answers arriving together.
  EXPECT_GT(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(300));
  ASSERT_TRUE(created[0].token && created[1].token);
  // Different tokens show that two answers were delivered, not one of them twice.
  EXPECT_NE(*created[0].token, *created[1].token);
  // The last answer to complete wins.
  EXPECT_EQ(RestAPI::Token(), *created[1].token);
}

// Destroying the service's component has to end its routine and cancel the transfer, not merely
// keep the event from being published.
TEST_F(ServicesAtThePortal, ARoutineEndedWhileItsRequestIsUnderWayPublishesNothing) {
  Fault({{"operation", "getStatus"}, {"kind", "delay"}, {"delayMs", 400}});
  Published<E::Token_GetStatusEvent> status;
  RestAPI::tokenService->GetStatus("T");
  // A few frames let the request reach the HTTP client, whose active count then shows a transfer
  // truly running when the component goes.
  h().Frames(3);
  EXPECT_EQ(http_->active(), 1);
  // The counts are read after one more frame, by which time the transfer and the service's request
  // must both be gone.
  h().world().Destroy(RestAPI::tokenService.get());
  h().Step();
  EXPECT_EQ(http_->active(), 0);
  EXPECT_EQ(h().services().http().inFlight(), 0);
  // The condition never holds, so this simply keeps frames running for 0.6 s. That is longer than
  // the 400 ms delay, so a late answer would have had time to show up.
  Until([] { return false; }, 0.6);
  EXPECT_EQ(status.size(), 0u);
}

// The inherited SetUp starts the portal but no game, because each test here starts the game with
// its own host, trust or timeout.
class TransportAtThePortal : public PortalTest {};

TEST_F(TransportAtThePortal, ARefusedConnectionIsANetworkError) {
  // The game is pointed at a loopback port that was bound and closed again, so the connection is
  // refused at once without a timeout.
  StartGame({}, "127.0.0.1:" + std::to_string(nettest::ClosedPort()));
  Published<E::Token_CreateTokenEvent> created;
  RestAPI::SetToken("kept");
  RestAPI::tokenService->CreateToken(RestAPI::Uuid());
  ASSERT_TRUE(WaitFor(created));
  EXPECT_EQ(created[0].eventStatus, Status::NETWORK_ERROR);
  EXPECT_EQ(created[0].status, "Network error");
  // The text is libcurl's own, passed on in the error member, while status carries the client's
  // fixed wording.
  EXPECT_NE(created[0].error.find("Couldn't connect to server"), std::string::npos)
      << created[0].error;
  EXPECT_EQ(created[0].code, 0);
  // No answer came, so nothing is known against the old token and it stays; compare the refused
  // createToken above, which clears it.
  EXPECT_EQ(RestAPI::Token(), "kept");
}

TEST_F(TransportAtThePortal, APeerNotCoveredByTheTrustIsRefused) {
  // Without the extra CA file the client trusts the system's CAs alone, and the portal's
  // certificate comes from a CA made for the test. The connection must fail during verification,
  // before any answer is read.
  StartGame({}, {}, /*trustPortal=*/false);
  Published<E::Token_CreateTokenEvent> created;
  RestAPI::tokenService->CreateToken(RestAPI::Uuid());
  ASSERT_TRUE(WaitFor(created));
  EXPECT_EQ(created[0].eventStatus, Status::NETWORK_ERROR);
  EXPECT_NE(created[0].error.find("SSL certificate problem"), std::string::npos)
      << created[0].error;
}

TEST_F(TransportAtThePortal, AStalledAnswerIsGivenUp) {
  // Must be set before StartGame, which copies it into the HTTP client's options when it builds
  // the client.
  stallTimeoutMs_ = 300;
  StartGame();
  // The answer would come after 3000 ms, ten times the stall limit, so the client has to give up
  // well before it.
  Fault({{"operation", "getStatus"}, {"kind", "delay"}, {"delayMs", 3000}});
  Published<E::Token_GetStatusEvent> status;
  RestAPI::tokenService->GetStatus("T");
  ASSERT_TRUE(WaitFor(status));
  EXPECT_EQ(status[0].eventStatus, Status::NETWORK_ERROR);
  // The word tells this failure apart from the other network errors, which share the same event
  // status.
  EXPECT_NE(status[0].error.find("stalled"), std::string::npos) << status[0].error;
}

}  // namespace
