// The envelope of every operation's answer (member names, order and JSON types), and what the
// portal does with requests that are malformed, of the wrong media type or too large.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PortalFixture.hpp"

namespace devportal::testing {
namespace {

// Compares a value with a shape: "string", "integer" or "boolean" name a JSON type; an object
// names its members in their order; an array holds the shape of every element (an empty one
// says nothing of the elements).
void expectShape(const Json& value, const Json& shape, const std::string& where) {
  // A string is a leaf of the shape and ends the recursion.
  if (shape.is_string()) {
    const std::string type = shape.get<std::string>();
    // An unknown type name matches no branch, so a misspelt shape fails instead of passing
    // unnoticed. A number written with a fraction, such as 1.0, does not count as an integer.
    const bool matches = (type == "string" && value.is_string()) ||
                         (type == "integer" && value.is_number_integer()) ||
                         (type == "boolean" && value.is_boolean());
    EXPECT_TRUE(matches) << where << " is " << value.dump() << ", not " << type;
    return;
  }
  // Only the first element of the shape is used, and it applies to each element of the value,
  // however many there are. The number of elements is not checked here; callers that care check it
  // themselves.
  if (shape.is_array()) {
    ASSERT_TRUE(value.is_array()) << where << " is " << value.dump();
    if (shape.empty()) return;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // The path grows with the recursion, so a failure deep inside names its place, for example
      // "answer.bodies[0].data".
      expectShape(value[i], shape[0], where + "[" + std::to_string(i) + "]");
    }
    return;
  }
  ASSERT_TRUE(value.is_object()) << where << " is " << value.dump();
  std::vector<std::string> names, expected;
  for (const auto& item : value.items()) names.push_back(item.key());
  for (const auto& item : shape.items()) expected.push_back(item.key());
  // Both a missing and an extra member fail here. The assertion also returns from the function, so
  // the loop below does not read a member that the value lacks.
  ASSERT_EQ(names, expected) << where << " is " << value.dump();
  for (const auto& item : shape.items()) {
    expectShape(value[item.key()], item.value(), where + "." + item.key());
  }
}

// The frame around the record: {"version":3,"headers":[],"bodies":[{"data":[record]}]}.
void expectEnvelope(const HttpsAnswer& answer, const Json& recordShape) {
  // The order matters: without a transfer there is no status, and a body that is not JSON would
  // make the parse below throw. Each failure prints what explains it, the transport error or the
  // body.
  ASSERT_EQ(answer.result, CURLE_OK) << answer.error;
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.contentType, "application/json");
  const Json envelope = Json::parse(answer.body);
  // This shape leaves open how many bodies and data there are and what headers holds, because
  // empty arrays in a shape accept any elements. The checks that follow close those gaps.
  expectShape(envelope, Json::parse(R"({"version":"integer","headers":[],"bodies":[{"data":[]}]})"),
              "answer");
  EXPECT_EQ(envelope["version"], 3);
  EXPECT_TRUE(envelope["headers"].empty());
  // The two size checks are fatal because the last line indexes element 0 of both arrays.
  ASSERT_EQ(envelope["bodies"].size(), 1u);
  ASSERT_EQ(envelope["bodies"][0]["data"].size(), 1u);
  expectShape(envelope["bodies"][0]["data"][0], recordShape, "bodies[0].data[0]");
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EnvelopeTest : public PortalTest {};

// Every operation in the order a game would use them, each answer against its layout.
TEST_F(EnvelopeTest, EveryOperationAnswersItsRecordInTheResponseEnvelope) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(portal->addUser("Ema", "heslo-123"));
  // The token and the ticket are filled in by the checks of createToken and getAppConfig and read
  // by the steps after them. This shared state is why the steps cannot be reordered freely.
  std::string token;
  std::int32_t ticket = 0;
  // The request data is a function and not a value: when the table is built the token is still
  // empty, so the data must be made just before its step is sent. The shape is JSON text for
  // expectShape, and check looks at values that a shape cannot express.
  struct Step {
    const char* service;
    const char* operation;
    std::function<Json()> data;
    const char* shape;
    std::function<void(const Json&)> check;
  };
  // The order carries meaning. Login comes before getAppConfig so that a player is reported,
  // saving comes before listing, loading and removing, and killToken is last because the other
  // steps use the token.
  const std::vector<Step> steps = {
      {"Token", "createToken", [] { return createTokenData(); },
       R"({"flashvars":{"token":"string","sessionCreated":"string"}})",
       [&](const Json& r) { token = r["flashvars"]["token"]; }},
      {"Token", "getStatus",
       [&] {
         return Json{{"token", token}};
       },
       R"({"tokenStatus":"string"})", [](const Json& r) { EXPECT_EQ(r["tokenStatus"], "alive"); }},
      {"Token", "login",
       [&] {
         return Json{{"token", token}, {"login", "Ema"}, {"password", "heslo-123"}};
       },
       R"({"status":"string"})", [](const Json& r) { EXPECT_EQ(r["status"], "OK"); }},
      {"AppConfig", "getAppConfig",
       [&] {
         return Json{{"token", token}};
       },
       R"({"status":"string",
           "integrativeContainer":{"urnServiceUrl":"string"},
           "flashvars":{"token":"string","sessionTicket":"integer"},
           "velt":{"appUrnPath":"string"},
           "application":{"name":"string","version":"string","saveStateEnabled":"boolean",
                          "saveScoreEnabled":"boolean","saveStateMaxSlots":"integer"},
           "player":{"nick":"string","gender":"string","logged":"string","id":"integer"}})",
       [&](const Json& r) {
         // Kept for the incrementCounter step, whose signature depends on it.
         ticket = r["flashvars"]["sessionTicket"];
         EXPECT_EQ(r["flashvars"]["token"], token);
         // The member is a string, not a boolean, so it is compared with the text "true".
         EXPECT_EQ(r["player"]["logged"], "true");
         EXPECT_EQ(r["player"]["nick"], "Ema");
       }},
      {"AppState", "saveAppState",
       [&] {
         // The listing and the load that follow expect exactly this slot, metadata and state;
         // "abc" comes back as "YWJj", its Base64 form.
         return Json{{"token", token},
                     {"slotNumber", 1},
                     {"metaData", "kolo 3"},
                     {"data", Json::array({Json{{"name", "board"}, {"state", "abc"}}})}};
       },
       R"({"status":"string"})", [](const Json& r) { EXPECT_EQ(r["status"], "OK"); }},
      {"AppState", "getAppStates",
       [&] {
         return Json{{"token", token}};
       },
       R"({"status":"string","slots":[{"slotNumber":"integer","metadata":"string"}]})",
       [](const Json& r) {
         EXPECT_EQ(r["slots"], Json::parse(R"([{"slotNumber":1,"metadata":"kolo 3"}])"));
       }},
      {"AppState", "loadAppState",
       [&] {
         return Json{{"token", token}, {"slotNumber", 1}, {"resourceName", "board"}};
       },
       R"({"status":"string","state":"string"})",
       [](const Json& r) { EXPECT_EQ(r["state"], "YWJj"); }},
      {"AppState", "removeAppState",
       [&] {
         return Json{{"token", token}, {"slotNumber", 1}};
       },
       R"({"status":"string"})", [](const Json& r) { EXPECT_EQ(r["status"], "OK"); }},
      {"Ranking", "saveRank",
       [&] {
         // Here the answer member is present and null. The score of 150 earns one credit per ten
         // points, so 15.
         return Json{{"token", token},    {"slotNumber", 2},   {"score", 150}, {"time", 0},
                     {"finished", false}, {"answer", nullptr}, {"level", 0}};
       },
       R"({"status":"string","credit":"integer"})",
       [](const Json& r) { EXPECT_EQ(r["credit"], 15); }},
      {"Ranking", "getRanking",
       [&] {
         return Json{{"token", token}};
       },
       R"({"status":"string"})", [](const Json& r) { EXPECT_EQ(r["status"], "OK"); }},
      {"Metric", "getCounter",
       [&] {
         // Asked before the increment, so the expected count is 0. The key is sent back in the
         // answer.
         return Json{{"token", token}, {"key", "games"}};
       },
       R"({"status":"string","key":"string","count":"integer"})",
       [](const Json& r) { EXPECT_EQ(r["count"], 0); }},
      {"Metric", "incrementCounter",
       [&] {
         // signatureFor runs when this step is sent, and by then getAppConfig has set the ticket.
         // Computed while the table was being built, it would have used 0.
         return Json{{"key", "games"},
                     {"increment", 1},
                     {"signature", signatureFor(ticket, 1)},
                     {"token", token}};
       },
       R"({"status":"string","code":"string"})",
       [](const Json& r) { EXPECT_EQ(r["status"], "OK"); }},
      {"ServerStatus", "getServerStatus",
       [&] {
         // The time differs on each run, so only its type is checked and the check function is
         // empty.
         return Json{{"token", token}};
       },
       R"({"status":"string","now":"integer"})", [](const Json&) {}},
      {"Token", "killToken",
       [&] {
         return Json{{"token", token}};
       },
       R"({"tokenStatus":"string"})", [](const Json& r) { EXPECT_EQ(r["tokenStatus"], "killed"); }},
  };
  // Guards the table: a step dropped or added by mistake is noticed here, since the loop would run
  // just as happily without it.
  ASSERT_EQ(steps.size(), 14u);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.operation);
    const HttpsAnswer answer = https->call(step.service, step.operation, step.data());
    // A fatal failure inside expectEnvelope leaves only that function. The step's own check still
    // runs, and so do the steps after it.
    expectEnvelope(answer, Json::parse(step.shape));
    step.check(answerRecord(answer));
  }
}

TEST_F(EnvelopeTest, MalformedRequestsAreRefusedWith400AndSayWhy) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Puts the given text into an otherwise correct frame, so that only the bodies can be the reason
  // for the refusal. It joins strings and does not build a Json because the cases are meant to
  // control the exact text.
  const auto envelope = [](const char* bodies) {
    return std::string(R"({"version":3,"headers":[],"bodies":)") + bodies + "}";
  };
  // Goes one level deeper: frame and body are correct and only the data of a loadAppState request
  // varies. The temporary string lives until the call returns, so passing its c_str() is fine.
  const auto one = [&](const char* data) {
    return envelope(
        (std::string(R"([{"targetURI":"loadAppState","responseURI":"/1","data":[)") + data + "]}]")
            .c_str());
  };
  // Forty arrays inside each other with matching brackets are well-formed JSON, so only the depth
  // limit of 32 can explain the refusal that is expected.
  std::string deep(40, '[');
  deep += std::string(40, ']');
  // says is a part of the expected message, not all of it; it pins down which check refused the
  // request.
  struct Case {
    std::string service;
    std::string body;
    std::string says;
  };
  // The cases run from the outside in: the text, the frame, the body, then single members. The
  // bytes C3 28 are invalid UTF-8, since C3 must be followed by a byte from 80 to BF. 2147483648
  // is one more than the largest 32-bit integer, and 1.5 and "1" are not integers at all.
  const std::vector<Case> cases = {
      {"AppState", "no json at all", "not JSON"},
      {"AppState", "[1,2]", "must be a JSON object"},
      {"AppState", "{\"version\":\"\xC3\x28\"}", "not JSON"},
      {"AppState", R"({"version":2,"headers":[],"bodies":[]})", "version must be the number 3"},
      {"AppState", R"({"version":"3","headers":[],"bodies":[]})", "version must be the number 3"},
      {"AppState", R"({"version":3,"bodies":[]})", "headers must be an array"},
      {"AppState", envelope("[]"), "bodies must be an array of exactly one object"},
      {"AppState", envelope("[{},{}]"), "bodies must be an array of exactly one object"},
      {"AppState", envelope(R"([{"responseURI":"/1","data":[{}]}])"), "targetURI"},
      {"AppState", envelope(R"([{"targetURI":"getAppStates","data":[{}]}])"), "responseURI"},
      {"AppState", envelope(R"([{"targetURI":"getAppStates","responseURI":"/1","data":[]}])"),
       "data must be an array of exactly one object"},
      {"AppState", envelope(R"([{"targetURI":"getAppStates","responseURI":"/1","data":[7]}])"),
       "data must be an array of exactly one object"},
      {"AppState", envelope(R"([{"targetURI":"login","responseURI":"/1","data":[{}]}])"),
       "the service AppState has no operation \"login\""},
      {"AppState", one(R"({"token":"t","slotNumber":"1","resourceName":"r"})"),
       "bodies[0].data[0].slotNumber must be a 32-bit integer"},
      {"AppState", one(R"({"token":"t","slotNumber":2147483648,"resourceName":"r"})"),
       "slotNumber must be a 32-bit integer"},
      {"AppState", one(R"({"token":"t","slotNumber":1.5,"resourceName":"r"})"),
       "slotNumber must be a 32-bit integer"},
      {"AppState", one(R"({"token":7,"slotNumber":1,"resourceName":"r"})"),
       "bodies[0].data[0].token must be a string"},
      {"AppState", one(R"({"token":"t","resourceName":"r"})"), "slotNumber must be"},
      {"AppState", envelope(R"([{"targetURI":"saveAppState","responseURI":"/1","data":[{"token":"t",
                 "slotNumber":1,"metaData":"m","data":[{"name":"a","state":5}]}]}])"),
       "bodies[0].data[0].data[0].state must be a string"},
      {"Token",
       envelope(R"([{"targetURI":"createToken","responseURI":"/1","data":[{"appUuid":"x"}]}])"),
       "posterEnabled must be true or false"},
      {"AppState", deep, "nested deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpsAnswer answer = https->post("/rest/" + c.service + "/amfJson", c.body);
    ASSERT_EQ(answer.result, CURLE_OK) << answer.error;
    EXPECT_EQ(answer.status, 400);
    // Two searches: the common prefix shows that the request was refused as malformed, and the
    // second text shows that it was for the reason this case is about.
    EXPECT_NE(answer.body.find("malformed request: "), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find(c.says), std::string::npos) << answer.body;
  }
}

TEST_F(EnvelopeTest, WrongPathsMethodsAndMediaTypesAreRefused) {
  ASSERT_NO_FATAL_FAILURE(start());
  // This body is correct and is reused, so each refusal below comes from the path, the method or
  // the media type. The last request sends the same body and gets 200.
  const std::string body = requestEnvelope("getServerStatus", Json{{"token", ""}}).dump();
  // First an unknown service with the right ending, then a known service with the wrong ending;
  // both parts of the path have to match.
  EXPECT_EQ(https->post("/rest/Nothing/amfJson", body).status, 404);
  EXPECT_EQ(https->post("/rest/ServerStatus/other", body).status, 404);
  // The lower bound leaves open how a GET on a POST path is refused, with 404 or with another
  // status above it such as 405.
  EXPECT_GE(https->get("/rest/ServerStatus/amfJson").status, 404);
  const HttpsAnswer plainText = https->post("/rest/ServerStatus/amfJson", body, "text/plain");
  EXPECT_EQ(plainText.status, 415);
  // The refusal tells the client which media type it should have sent.
  EXPECT_NE(plainText.body.find("application/json"), std::string::npos);
  // The media type is read without parameters and letter case.
  EXPECT_EQ(
      https->post("/rest/ServerStatus/amfJson", body, "Application/JSON; charset=utf-8").status,
      200);
}

// The limit is 64 KiB of body: a request of exactly that size is read, one byte more is not, and
// the connection stays usable after the refusal.
TEST_F(EnvelopeTest, BodiesAboveTheLimitAreRefusedWith413) {
  ASSERT_NO_FATAL_FAILURE(start());
  const std::string token = signedInToken("Ema");
  // Builds a save request of an exact size. It measures the request with an empty state and fills
  // the rest with "x", which JSON does not escape, so each one adds exactly one byte. The size
  // must not be smaller than the empty request, or the unsigned subtraction would wrap.
  const auto saveOfSize = [&](std::size_t size) {
    Json data{{"token", token},
              {"slotNumber", 1},
              {"metaData", ""},
              {"data", Json::array({Json{{"name", "a"}, {"state", ""}}})}};
    const std::size_t frame = requestEnvelope("saveAppState", data).dump().size();
    data["data"][0]["state"] = std::string(size - frame, 'x');
    const std::string body = requestEnvelope("saveAppState", data).dump();
    // Checks the padding itself; if the size were off by one, the two tests at the limit would
    // prove nothing.
    EXPECT_EQ(body.size(), size);
    return body;
  };
  // 65536 bytes. Besides the HTTP status the record must say OK, so the request was really carried
  // out and not merely accepted.
  const HttpsAnswer atLimit = https->post("/rest/AppState/amfJson", saveOfSize(64 * 1024));
  EXPECT_EQ(atLimit.status, 200);
  EXPECT_EQ(answerRecord(atLimit)["status"], "OK");

  const HttpsAnswer above = https->post("/rest/AppState/amfJson", saveOfSize(64 * 1024 + 1));
  EXPECT_EQ(above.status, 413);
  EXPECT_NE(above.body.find("too large"), std::string::npos);
  // Eight MiB of opening brackets would also break the depth limit, but the size is what must stop
  // them. The server may close the connection before the client has sent everything, so a
  // transport error is accepted as well as 413.
  const HttpsAnswer huge = https->post("/rest/AppState/amfJson", std::string(8 * 1024 * 1024, '['));
  EXPECT_TRUE(huge.status == 413 || huge.result != CURLE_OK) << huge.status;

  // The session from the start of the test is still alive after both refusals.
  EXPECT_EQ(call("Token", "getStatus", Json{{"token", token}})["tokenStatus"], "alive");
}

}  // namespace
}  // namespace devportal::testing
