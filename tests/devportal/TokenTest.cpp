// Tokens and sign-in: known and unknown applications, the token's life and its end, login
// outcomes, the slowdown of repeated failures, and the operations that need a signed-in account.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

// Plays the game's side of tokens and sign-in against a running portal. Each test starts its own
// portal, with shorter times or another application where it needs them, then creates tokens and
// follows them through login, status, configuration and kill calls. Refusals come back as words
// inside a normal 200 answer, so the tests compare status fields and the fixture's call() already
// fails on any other HTTP status. Two tests depend on real time and compare it with margins, so
// changing a delay means changing the limits beside it.
class TokenTest : public PortalTest {};

TEST_F(TokenTest, CreateTokenKnowsOnlyTheConfiguredApplications) {
  const std::string other = "0f8e2a9c-1b3d-4e5f-8a7b-6c5d4e3f2a1b";
  ASSERT_NO_FATAL_FAILURE(start({"--app-uuid", other}));
  // Braces and capital letters name the same application.
  const std::string braced = "{" + std::string("0F8E2A9C-1B3D-4E5F-8A7B-6C5D4E3F2A1B") + "}";
  for (const std::string& uuid : {other, braced}) {
    const Json record = call("Token", "createToken", createTokenData(uuid));
    ASSERT_TRUE(record["flashvars"].contains("token")) << record.dump();
    EXPECT_EQ(record["flashvars"]["token"].get<std::string>().size(), 43u);
    // The flag is the text "true" and not a JSON boolean.
    EXPECT_EQ(record["flashvars"]["sessionCreated"], "true");
  }
  // An --app-uuid replaces the default; unknown ones get an answer without a token.
  for (const std::string& uuid :
       {std::string(kDefaultAppUuid), std::string("nonsense"), std::string()}) {
    const Json record = call("Token", "createToken", createTokenData(uuid));
    // An unknown application still gets a 200 answer, only with nothing in flashvars. The
    // fixture's createToken() checks for just this missing member.
    EXPECT_EQ(record, Json::parse(R"({"flashvars":{}})")) << uuid;
  }
  // Each token and its session ticket are new.
  const std::string a = call("Token", "createToken", createTokenData(other))["flashvars"]["token"];
  const std::string b = call("Token", "createToken", createTokenData(other))["flashvars"]["token"];
  EXPECT_NE(a, b);
  EXPECT_NE(sessionTicket(a), 0);
}

TEST_F(TokenTest, TokensDieAfterTheirLifetime) {
  ASSERT_NO_FATAL_FAILURE(start({"--token-life", "1"}));
  ASSERT_TRUE(portal->addUser("Ema", "heslo-123"));
  const std::string token = createToken();
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", token}})["tokenStatus"], "alive");
  // Outlasts the one second of life by 0.3 s. The status above has to be asked within that second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", token}})["tokenStatus"], "dead");
  // A dead token signs nobody in and serves nothing; killing it does nothing.
  EXPECT_EQ(login(token, "Ema", "heslo-123")["status"], "fail");
  EXPECT_EQ(call("AppConfig", "getAppConfig", Json{{"token", token}})["status"], "ERROR");
  EXPECT_EQ(call("Metric", "getCounter", Json{{"token", token}, {"key", "k"}})["status"], "ERROR");
  EXPECT_EQ(call("Token", "killToken", Json{{"token", token}})["tokenStatus"], "noaction");
}

TEST_F(TokenTest, KillTokenEndsALiveTokenOnceAndNoActionOtherwise) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string token = createToken();
  // Stays alive to the end, which shows that a kill ends only the token it names.
  const std::string other = createToken();
  EXPECT_EQ(call("Token", "killToken", Json{{"token", token}})["tokenStatus"], "killed");
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", token}})["tokenStatus"], "dead");
  EXPECT_EQ(call("Token", "killToken", Json{{"token", token}})["tokenStatus"], "noaction");
  // A token never issued, an empty one and a JSON null are treated alike: they count as dead and
  // are not an error.
  for (const Json& unknown : {Json("no-such-token"), Json(""), Json(nullptr)}) {
    EXPECT_EQ(call("Token", "killToken", Json{{"token", unknown}})["tokenStatus"], "noaction");
    EXPECT_EQ(call("Token", "getStatus", Json{{"token", unknown}})["tokenStatus"], "dead");
  }
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", other}})["tokenStatus"], "alive");
}

TEST_F(TokenTest, LoginAnswersFailForEveryRefusalAndOkForTheRightPassword) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(portal->addUser("Ema", "heslo-123"));
  ASSERT_TRUE(portal->addUser("Čeněk", "tajné-heslo"));
  const std::string token = createToken();
  struct Case {
    std::string nick;
    std::string password;
    std::string status;
  };
  // The wrong passwords are near misses: one character short, one too many, or an accent missing.
  // A nickname ignores ASCII case, so EMA signs in, but a trailing space is not trimmed away.
  const std::vector<Case> cases = {
      {"Ema", "heslo-12", "fail"},
      {"Ema", "heslo-1234", "fail"},
      {"Ema", "", "fail"},
      {"", "heslo-123", "fail"},
      {"Emma", "heslo-123", "fail"},
      {"Ema ", "heslo-123", "fail"},
      {"Ema", "heslo-123", "OK"},
      {"EMA", "heslo-123", "OK"},
      {"Čeněk", "tajné-heslo", "OK"},
      {"Čeněk", "tajne-heslo", "fail"},
  };
  // The same token is used throughout, so a refused login does not spoil it and a token already
  // signed in can sign in again.
  for (const Case& c : cases) {
    EXPECT_EQ(login(token, c.nick, c.password)["status"], c.status) << c.nick << "/" << c.password;
  }
  // A right password does not help without a live token, and the answer is the same word as for a
  // wrong password.
  EXPECT_EQ(login("not-a-token", "Ema", "heslo-123")["status"], "fail");
  EXPECT_EQ(login("", "Ema", "heslo-123")["status"], "fail");
}

// After three failures in a row an attempt waits; while it waits, other attempts for the same
// nickname are refused without a look at the password; a success clears the record. Other
// nicknames are not slowed.
TEST_F(TokenTest, RepeatedLoginFailuresForOneNicknameAreSlowedDown) {
  ASSERT_NO_FATAL_FAILURE(start({"--login-delay-ms", "1000"}));
  ASSERT_TRUE(portal->addUser("Ema", "heslo-123"));
  ASSERT_TRUE(portal->addUser("Pepa", "heslo-456"));
  const std::string token = createToken();
  // These three are not delayed themselves, since the wait begins once three failures are on
  // record. The next attempt is the first to wait, for the 1000 ms given above.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(login(token, "Ema", "spatne")["status"], "fail");

  // The waiting attempt runs on another thread, so it gets its own client and leaves the shared
  // one to this thread.
  auto other = newClient();
  // The async policy forces a thread of its own. With the default policy the call could be put off
  // until get(), and nothing would be waiting in the meantime.
  auto waiting = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    // Lower case on purpose: failures recorded for Ema must slow down "ema" as well.
    const Json record = login(*other, token, "ema", "spatne-znovu");
    return std::make_pair(record, std::chrono::steady_clock::now() - start);
  });
  // Long enough for the other attempt to reach the portal, and well inside its wait of 1000 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(login(token, "Ema", "heslo-123")["status"], "fail")
      << "the right password while another attempt waits";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(login(token, "Pepa", "heslo-456")["status"], "OK");
  // Must stay below the 1000 ms wait, or a delayed login of Pepa would pass unseen.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
      << "another nickname is not slowed down";
  // Has to finish before Ema tries again, because an attempt made during the wait is refused even
  // with the right password.
  const auto [record, took] = waiting.get();
  EXPECT_EQ(record["status"], "fail");
  EXPECT_GE(took, std::chrono::milliseconds(900));

  // The fourth failure doubles the wait; the right password after it signs in.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(login(token, "Ema", "heslo-123")["status"], "OK");
  // Four failures on record mean 1000 * 2 = 2000 ms; 200 ms are left as a margin.
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1800));
  const auto cleared = std::chrono::steady_clock::now();
  EXPECT_EQ(login(token, "Ema", "spatne")["status"], "fail");
  // With a cleared record there is no wait. Had the failures been kept, this would take at least
  // 2000 ms, so 1500 tells the two apart.
  EXPECT_LT(std::chrono::steady_clock::now() - cleared, std::chrono::milliseconds(1500));
}

TEST_F(TokenTest, OperationsOfAnAccountRefuseATokenWithoutOne) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Live but never signed in, which separates the two conditions: the first rows need an account,
  // the later ones only the token.
  const std::string token = createToken();
  struct Case {
    const char* service;
    const char* operation;
    Json data;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"AppState", "getAppStates", Json{{"token", token}}, "ERROR"},
      {"AppState", "saveAppState",
       Json{{"token", token}, {"slotNumber", 1}, {"metaData", ""}, {"data", Json::array()}},
       "ERROR"},
      {"AppState", "loadAppState", Json{{"token", token}, {"slotNumber", 1}, {"resourceName", "a"}},
       "ERROR"},
      {"AppState", "removeAppState", Json{{"token", token}, {"slotNumber", 1}}, "ERROR"},
      {"Ranking", "saveRank",
       Json{{"token", token},
            {"slotNumber", 1},
            {"score", 10},
            {"time", 0},
            {"finished", false},
            {"level", 0}},
       "ERROR"},
      // These need a live token only.
      {"Ranking", "getRanking", Json{{"token", token}}, "OK"},
      {"Metric", "getCounter", Json{{"token", token}, {"key", "k"}}, "OK"},
      {"ServerStatus", "getServerStatus", Json{{"token", token}}, "OK"},
      {"AppConfig", "getAppConfig", Json{{"token", token}}, "OK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.service, c.operation, c.data)["status"], c.status) << c.operation;
  }
  const Json config = call("AppConfig", "getAppConfig", Json{{"token", token}});
  // Without an account the player is still described, with the text "false" and an empty nickname.
  EXPECT_EQ(config["player"]["logged"], "false");
  EXPECT_EQ(config["player"]["nick"], "");
}

}  // namespace
}  // namespace devportal::testing
