// Fault injection as the client's tests see it over real sockets: each kind of fault, how many
// answers it takes, which operations it hits, whether the operation still runs, and the
// control endpoint's checks.
#include <gtest/gtest.h>

#include <functional>

#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

class FaultTest : public PortalTest {
 protected:
  // Runs before each test of this suite. When starting the portal fails fatally, GoogleTest skips
  // the test's body, so the tests need no check of their own.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }

  // Adds a fault; its id.
  std::uint64_t addFault(const Json& description) {
    // The fault is registered over the same HTTPS client that later receives it, through the
    // portal's control path.
    const HttpsAnswer answer = https->post("/control/faults", description.dump());
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answerIdOf(answer);
  }
  // Gives 0 when the body is not JSON, is not an object or has no id. Real ids are greater than 0,
  // which the control test checks, so 0 marks a failure.
  static std::uint64_t answerIdOf(const HttpsAnswer& answer) {
    // With false as the third argument the parser returns a discarded value instead of throwing,
    // and is_object() is false for that value.
    const auto body = Json::parse(answer.body, nullptr, false);
    return body.is_object() && body.contains("id") ? body["id"].get<std::uint64_t>() : 0;
  }
  // Returns the raw answer and not the record, because many faults show only in the transport
  // result, the status or the content type. The operation needs no session, so the empty token
  // will do.
  HttpsAnswer serverStatus() {
    return https->call("ServerStatus", "getServerStatus", Json{{"token", ""}});
  }
};

TEST_F(FaultTest, EachKindReachesTheClientAsItsFailure) {
  // The fault is written without its operation; the loop adds that, the same for each case.
  struct Case {
    Json fault;
    std::function<void(const HttpsAnswer&)> check;
  };
  // A truncated answer arrives as a partial file, because fewer bytes come than were announced.
  // wrongTypes turns the string status into a number and the number now into a string; with a
  // member named, only that one changes. A scripted body defaults to status 200 and to JSON as its
  // content type.
  const std::vector<Case> cases = {
      {Json{{"kind", "status"}, {"status", 404}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(a.result, CURLE_OK);
         EXPECT_EQ(a.status, 404);
       }},
      {Json{{"kind", "status"}, {"status", 500}},
       [](const HttpsAnswer& a) { EXPECT_EQ(a.status, 500); }},
      {Json{{"kind", "truncate"}},
       [](const HttpsAnswer& a) { EXPECT_EQ(a.result, CURLE_PARTIAL_FILE) << a.error; }},
      {Json{{"kind", "notJson"}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(a.status, 200);
         EXPECT_TRUE(Json::parse(a.body, nullptr, false).is_discarded()) << a.body;
       }},
      {Json{{"kind", "emptyBodies"}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(Json::parse(a.body), Json::parse(R"({"version":3,"headers":[],"bodies":[]})"));
       }},
      {Json{{"kind", "emptyData"}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(Json::parse(a.body),
                   Json::parse(R"({"version":3,"headers":[],"bodies":[{"data":[]}]})"));
       }},
      {Json{{"kind", "wrongTypes"}},
       [](const HttpsAnswer& a) {
         const Json record = answerRecord(a);
         EXPECT_TRUE(record["status"].is_number()) << record.dump();
         EXPECT_TRUE(record["now"].is_string()) << record.dump();
       }},
      {Json{{"kind", "wrongTypes"}, {"member", "now"}},
       [](const HttpsAnswer& a) {
         const Json record = answerRecord(a);
         EXPECT_EQ(record["status"], "OK");
         EXPECT_TRUE(record["now"].is_string()) << record.dump();
       }},
      {Json{{"kind", "body"}, {"status", 202}, {"body", "{\"scripted\":true}"}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(a.status, 202);
         EXPECT_EQ(a.body, "{\"scripted\":true}");
         EXPECT_EQ(a.contentType, "application/json");
       }},
      {Json{{"kind", "body"}, {"body", "hello"}, {"contentType", "text/plain"}},
       [](const HttpsAnswer& a) {
         EXPECT_EQ(a.status, 200);
         EXPECT_EQ(a.body, "hello");
         EXPECT_EQ(a.contentType, "text/plain");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    // Copied because the case is const and the operation still has to be added.
    Json fault = c.fault;
    fault["operation"] = "getServerStatus";
    addFault(fault);
    // No count is given, so the fault is used up by this one answer and the request after it is
    // served normally.
    c.check(serverStatus());
    // The next answer is the real one again, on the same client.
    const HttpsAnswer after = serverStatus();
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(answerRecord(after)["status"], "OK");
  }
}

// libcurl sends a request again, once and on a new connection, when a connection it kept dies
// before any answer; so a reset on a kept connection needs a count of 2 to reach the caller.
TEST_F(FaultTest, AResetEndsTheConnectionBeforeAnyAnswer) {
  // Two results are accepted because a reset may surface as a receive error or as a connection
  // that closed without sending a byte. The status stays 0, since no status line was received.
  const auto expectReset = [](const HttpsAnswer& a) {
    EXPECT_TRUE(a.result == CURLE_RECV_ERROR || a.result == CURLE_GOT_NOTHING) << a.error;
    EXPECT_EQ(a.status, 0);
  };
  addFault(Json{{"operation", "getServerStatus"}, {"kind", "reset"}});
  // A fresh client has no kept connection, so libcurl does not repeat the request and a single
  // reset is enough.
  expectReset(newClient()->call("ServerStatus", "getServerStatus", Json{{"token", ""}}));

  EXPECT_EQ(serverStatus().status, 200);  // the connection is kept from here on
  // The reset takes the kept connection, and libcurl's second attempt meets no fault any more, so
  // the caller sees a normal 200.
  addFault(Json{{"operation", "getServerStatus"}, {"kind", "reset"}});
  EXPECT_EQ(serverStatus().status, 200) << "sent again on a new connection";
  // The first attempt uses up one reset and the repeated one the other, so this time the failure
  // reaches the caller. The request after it is served normally again.
  addFault(Json{{"operation", "getServerStatus"}, {"kind", "reset"}, {"count", 2}});
  expectReset(serverStatus());
  EXPECT_EQ(serverStatus().status, 200);
}

TEST_F(FaultTest, DelayAndCountAndOperationDecideWhichAnswersGoWrong) {
  // A delay by itself leaves the answer as it is: it comes late but is the real one.
  addFault(Json{{"operation", "getServerStatus"}, {"kind", "delay"}, {"delayMs", 400}});
  const HttpsAnswer late = serverStatus();
  // Only the lower bound is checked, as a busy machine may take longer than the 400 ms asked for.
  EXPECT_GE(late.seconds, 0.4);
  EXPECT_EQ(answerRecord(late)["status"], "OK");

  // Two answers of one operation; others are untouched; a delay goes with any kind.
  addFault(Json{{"operation", "getServerStatus"},
                {"kind", "status"},
                {"status", 503},
                {"count", 2},
                {"delayMs", 100}});
  // Sent between adding the fault and its first hit: another operation neither gets the fault nor
  // uses up its count, so both 503 answers are still to come.
  EXPECT_EQ(https->call("Token", "getStatus", Json{{"token", "x"}}).status, 200);
  const HttpsAnswer first = serverStatus();
  EXPECT_EQ(first.status, 503);
  EXPECT_GE(first.seconds, 0.1);
  EXPECT_EQ(serverStatus().status, 503);
  EXPECT_EQ(serverStatus().status, 200);

  // "*" hits every operation; faults queue in the order they were added.
  addFault(Json{{"operation", "*"}, {"kind", "status"}, {"status", 500}});
  addFault(Json{{"operation", "getStatus"}, {"kind", "status"}, {"status", 404}});
  // Both queued faults match getStatus. The older one is taken first, giving 500, then 404, and
  // the third request finds the queue empty.
  EXPECT_EQ(https->call("Token", "getStatus", Json{{"token", "x"}}).status, 500);
  EXPECT_EQ(https->call("Token", "getStatus", Json{{"token", "x"}}).status, 404);
  EXPECT_EQ(https->call("Token", "getStatus", Json{{"token", "x"}}).status, 200);
}

// A fault that replaces the answer keeps the operation from running; truncated and retyped
// answers come from an operation that did run.
TEST_F(FaultTest, ReplacedAnswersDoNotRunTheOperationButMangledOnesDo) {
  const std::string token = signedInToken("Ema");
  // Uses the client directly to keep the transport result, which the reset and truncate checks
  // need. The slot number tells the attempts apart in the listing.
  const auto save = [&](int slot) {
    return https->call(
        "AppState", "saveAppState",
        Json{{"token", token}, {"slotNumber", slot}, {"metaData", ""}, {"data", Json::array()}});
  };
  // With a count of 1, libcurl's repeated request could get through and store slot 1, and the
  // empty listing below would fail.
  addFault(Json{{"operation", "saveAppState"}, {"kind", "reset"}, {"count", 2}});
  EXPECT_NE(save(1).result, CURLE_OK);
  // The status is 200 although nothing was saved; only the body is useless, so a client that looks
  // at the status alone would take the save for done.
  for (const char* kind : {"notJson", "emptyData"}) {
    addFault(Json{{"operation", "saveAppState"}, {"kind", kind}});
    EXPECT_EQ(save(1).status, 200);
  }
  addFault(Json{{"operation", "saveAppState"}, {"kind", "status"}, {"status", 500}});
  EXPECT_EQ(save(1).status, 500);
  // The four saves so far all aimed at slot 1, and an empty listing shows that none of them was
  // carried out.
  EXPECT_EQ(call("AppState", "getAppStates", Json{{"token", token}})["slots"], Json::array());

  addFault(Json{{"operation", "saveAppState"}, {"kind", "truncate"}});
  EXPECT_EQ(save(4).result, CURLE_PARTIAL_FILE);
  addFault(Json{{"operation", "saveAppState"}, {"kind", "wrongTypes"}});
  // The string "OK" was replaced by the number 0, so the type is wrong while the member is still
  // there.
  EXPECT_EQ(answerRecord(save(5))["status"], 0);
  // Both slots are stored although neither save gave the client a usable answer; a client that
  // tries again after such an answer repeats a save that was already made.
  EXPECT_EQ(call("AppState", "getAppStates", Json{{"token", token}})["slots"],
            Json::parse(R"([{"slotNumber":4,"metadata":""},{"slotNumber":5,"metadata":""}])"));
}

TEST_F(FaultTest, TheControlEndpointChecksWhatItIsGivenAndListsAndClears) {
  // Each pair is a request body and a part of the message it must get. The limits are tested just
  // outside the range: status 99, a delay of 120001 ms and a count of 0. The last content type
  // contains a line break, which would start a header line of its own if it were copied into an
  // answer.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"not json", "not JSON"},
      {"[]", "must be a JSON object"},
      {R"({"kind":"status","status":500})", "operation"},
      {R"({"operation":"login","kind":"explode"})", "kind must be one of"},
      {R"({"operation":"login","kind":"status"})", "needs status"},
      {R"({"operation":"login","kind":"status","status":99})", "needs status"},
      {R"({"operation":"login","kind":"delay"})", "delay needs delayMs"},
      {R"({"operation":"login","kind":"delay","delayMs":120001})", "delayMs must be"},
      {R"({"operation":"login","kind":"reset","count":0})", "count must be"},
      {R"({"operation":"login","kind":"reset","count":"2"})", "count must be"},
      {R"({"operation":"login","kind":"body"})", "needs body"},
      {R"({"operation":"login","kind":"body","body":"x","contentType":"a\r\nX-Evil: 1"})",
       "contentType"},
  };
  for (const auto& [body, says] : refused) {
    const HttpsAnswer answer = https->post("/control/faults", body);
    EXPECT_EQ(answer.status, 400) << body;
    EXPECT_NE(answer.body.find(says), std::string::npos) << body << " -> " << answer.body;
  }
  // The media type is checked apart from the content: the same endpoint answers 400 for bad JSON
  // content but 415 here.
  EXPECT_EQ(https->post("/control/faults", "{}", "text/plain").status, 415);

  const std::uint64_t id = addFault(Json{{"operation", "login"}, {"kind", "reset"}, {"count", 3}});
  EXPECT_GT(id, 0u);
  const Json listed = Json::parse(https->get("/control/faults").body);
  // Exactly one entry, so none of the refused descriptions above was queued.
  ASSERT_EQ(listed["pending"].size(), 1u);
  EXPECT_EQ(listed["pending"][0]["id"], id);
  EXPECT_EQ(listed["pending"][0]["operation"], "login");
  EXPECT_EQ(listed["pending"][0]["kind"], "reset");
  EXPECT_EQ(listed["pending"][0]["count"], 3);

  // Clears the fault while its three uses are still left, as no login has been sent yet.
  EXPECT_EQ(https->request("DELETE", "/control/faults").status, 200);
  EXPECT_EQ(Json::parse(https->get("/control/faults").body)["pending"], Json::array());
  // The login reaches the real operation, which answers "fail" for an unknown account. Had the
  // fault survived the clearing, the connection would have been reset instead.
  EXPECT_EQ(login(createToken(), "nobody", "whatever")["status"], "fail");
}

}  // namespace
}  // namespace devportal::testing
