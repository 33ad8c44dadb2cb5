// The services object: its safe defaults, the rules every HTTP client keeps (answers only at a
// poll; a released request is cancelled), the browser's address
// check, the preference file format, and the engine's side: services polled before routines
// resume, page calls delivered to scene objects, the volume on the engine's device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

// The tests vary only the address; the second field is an empty JSON object each time and the
// other two are empty.
HttpRequest Request(std::string url) { return {std::move(url), "{}", "", ""}; }

TEST(ServicesDefaults, EveryServiceWorksSafelyBeforeABackendInstallsOne) {
  Services s;
  std::string why;
  EXPECT_EQ(s.appControl().CurrentActivity(&why), nullptr);
  EXPECT_EQ(why, "no application bridge on this platform");

  HttpRequestHandle request = s.http().Post(Request("https://portal.test/"));
  // The default client can only fail, yet it still holds the failure back until Poll, so callers
  // see the same order of events as with a real client.
  EXPECT_FALSE(request.IsDone()) << "never answered inside the call that sent it";
  s.Poll();
  ASSERT_TRUE(request.IsDone());
  EXPECT_TRUE(request.response().networkError);
  EXPECT_EQ(request.response().error, "no HTTP client on this platform");
  // Zero means that no HTTP status was received, which sets a network error apart from an answer
  // such as 404.
  EXPECT_EQ(request.response().responseCode, 0);

  LogCapture log;
  EXPECT_FALSE(s.browser().Open("https://portal.test/register", &why));
  EXPECT_EQ(why, "no browser on this platform");
  // A refused address is reported twice: the reason goes to the caller and the address itself to
  // the log.
  EXPECT_EQ(log.CountContaining("https://portal.test/register is not opened", LogLevel::Info), 1);

  EXPECT_FALSE(s.webContainer().present());
  EXPECT_EQ(s.webContainer().CallPage("GetToken", ""), "");

  s.analytics().Send("HomeOpen", {{"Version", "1"}});  // taken and dropped

  s.preferences().Set("user", "Ema");
  EXPECT_EQ(s.preferences().Get("user"), "Ema");
  EXPECT_TRUE(s.preferences().Flush(&why));

  ASSERT_TRUE(s.credentials().Store("password", "tajne", &why));
  EXPECT_EQ(s.credentials().Load("password").secret, "tajne");
  ASSERT_TRUE(s.credentials().Erase("password", &why));
  // A missing secret has a status of its own, so a caller need not guess from an empty text.
  EXPECT_EQ(s.credentials().Load("password").status, SecretLookup::Status::Missing);
  EXPECT_TRUE(s.credentials().Erase("password", &why)) << "erasing nothing succeeds";

  // The last value, 7, is the one read back, as 1.
  for (float v : {0.25f, -1.0f, 7.0f}) s.volume().Set(v);
  EXPECT_EQ(s.volume().Get(), 1.0f) << "clamped to [0, 1]";
  // NaN compares false with every number, so a clamp built from plain comparisons can let it
  // through. Here it has to become silence.
  s.volume().Set(std::nanf(""));
  EXPECT_EQ(s.volume().Get(), 0.0f);
}

TEST(ServicesDefaults, InstallingNothingPutsTheDefaultBack) {
  Services s;
  auto recording = std::make_unique<RecordingAnalytics>();
  // Taken before the move, as the services object then owns the sink. The pointer is good only
  // until SetAnalytics replaces it below, so the events are read before that.
  RecordingAnalytics* events = recording.get();
  s.SetAnalytics(std::move(recording));
  s.analytics().Send("SettingsOpen", {{"Version", "2"}});
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].name, "SettingsOpen");
  EXPECT_EQ(events->events()[0].parameters.at("Version"), "2");
  s.SetAnalytics(nullptr);
  s.analytics().Send("SettingsClose", {});  // the default again, no dangling sink
}

TEST(HttpClientRules, AnswersArriveAtThePollTheyAreDueIn) {
  ScriptedHttpClient http;
  // The last argument is the number of polls until the answer: 2 for slow, 1 for fast. The
  // requests are sent in the opposite order, so the first poll finishing only the second request
  // shows that the delay decides, not the order of sending.
  http.Script("https://a.test/slow", HttpResponse::Ok("slow"), 2);
  http.Script("https://a.test/fast", HttpResponse::HttpFailure(404, "missing"), 1);
  HttpRequestHandle slow = http.Post(Request("https://a.test/slow"));
  HttpRequestHandle fast = http.Post(Request("https://a.test/fast"));
  http.Poll();
  EXPECT_TRUE(fast.IsDone());
  EXPECT_FALSE(slow.IsDone());
  // The response may be read before it has come; it then reports no error, so only IsDone tells
  // waiting from answered.
  EXPECT_FALSE(slow.response().networkError) << "no answer yet reads as an empty one";
  http.Poll();
  EXPECT_TRUE(slow.IsDone());
  EXPECT_TRUE(fast.response().httpError);
  EXPECT_EQ(fast.response().responseCode, 404);
  EXPECT_EQ(fast.response().text, "missing") << "the body of an error status is kept";
  EXPECT_EQ(slow.response().text, "slow");
  EXPECT_EQ(http.inFlight(), 0);
}

TEST(HttpClientRules, ReleasingBeforeTheAnswerCancelsAndNothingIsDeliveredLater) {
  ScriptedHttpClient http;
  HttpRequestHandle waiting = http.Post(Request("https://a.test/1"));
  HttpRequestHandle answered = http.Post(Request("https://a.test/2"));
  // Scripted after the request was sent: the client looks for an answer at the poll, not when the
  // request is posted.
  http.Script("https://a.test/2", HttpResponse::Ok("two"));
  http.Poll();
  ASSERT_TRUE(answered.IsDone());
  EXPECT_FALSE(waiting.IsDone()) << "an unscripted request waits";

  waiting.Release();
  // This request already has its answer, so letting it go leaves the cancelled count at 1.
  answered.Release();
  EXPECT_FALSE(waiting) << "released";
  EXPECT_EQ(http.cancelled(), 1) << "only the one still waiting is cancelled";
  EXPECT_EQ(http.inFlight(), 0);
  http.Script("https://a.test/1", HttpResponse::Ok("late"));
  http.Poll();  // the cancelled request has no taker for this answer
  // The record of a sent request outlives its handle. Index 0 is the first one posted, the one
  // released while waiting.
  EXPECT_EQ(http.sent()[0].state, ScriptedHttpClient::Sent::State::Cancelled);

  // A handle moved over another releases the one it replaces.
  HttpRequestHandle a = http.Post(Request("https://a.test/3"));
  // The right side is posted first, then the assignment drops the request to /3 while it still
  // waits. That takes the cancelled count from 1 to 2.
  a = http.Post(Request("https://a.test/4"));
  EXPECT_EQ(http.cancelled(), 2);
  // A loop that waits for IsDone therefore ends on an empty handle too, and finds a network error
  // in its response.
  EXPECT_TRUE(HttpRequestHandle().IsDone()) << "an empty handle counts as done";
  EXPECT_TRUE(HttpRequestHandle().response().networkError);
}

TEST(HttpClientRules, ReplacingTheClientEndsItsRequestsWithANetworkError) {
  Services s;
  s.SetHttpClient(std::make_unique<ScriptedHttpClient>());
  HttpRequestHandle r = s.http().Post(Request("https://a.test/"));
  // No poll follows: the old client has to finish its open requests as it goes, or a caller
  // waiting on one would wait forever.
  s.SetHttpClient(nullptr);
  ASSERT_TRUE(r.IsDone());
  EXPECT_TRUE(r.response().networkError);
  EXPECT_EQ(r.response().error, "the HTTP client was shut down");
  r.Release();  // the client it came from is gone: nothing is called on it
}

// Records what reaches the platform.
class RecordingBrowser final : public BrowserOpener {
 public:
  // Holds the addresses that got past the check, in the order they came.
  std::vector<std::string> opened;

 protected:
  // Open on the base class checks the address and calls this only when it passes. It succeeds each
  // time, so a false from Open comes from the check.
  bool OpenChecked(const std::string& url, std::string*) override {
    opened.push_back(url);
    return true;
  }
};

TEST(Browser, OnlyPlainWebAddressesReachThePlatform) {
  struct Case {
    const char* url;
    // Stands for both what Open returns and whether the platform was called; the two must agree.
    bool opened;
  } cases[] = {
      {"https://portal.test/register?from=game", true},
      {"HTTP://Portal.test/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https://portal.test/a b", false},
      {"https://portal.test/\n--new-window", false},
      {"portal.test", false},
  };
  for (const Case& c : cases) {
    // New for each row, so the count of opened addresses is exactly 0 or 1.
    RecordingBrowser browser;
    std::string why;
    EXPECT_EQ(browser.Open(c.url, &why), c.opened) << c.url;
    EXPECT_EQ(browser.opened.size(), c.opened ? 1u : 0u) << c.url;
    if (!c.opened) {
      EXPECT_FALSE(why.empty()) << c.url;
    }
  }
}

TEST(PreferenceFormat, ValuesReadBackAndDamagedTextIsRefused) {
  // These cover letters outside ASCII, quotes that need escaping, JSON kept inside a text, and an
  // empty value, which must not be lost as if its key were missing.
  const PreferenceMap values{
      {"user", "Šárka \"Ája\" Nováková"}, {"window", "{\"width\":640}"}, {"empty", ""}};
  PreferenceMap read;
  ASSERT_TRUE(DecodePreferences(EncodePreferences(values), read, nullptr));
  EXPECT_EQ(read, values);

  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"", "it is not JSON"},
      {"{\"user\": \"Ema\"", "it is not JSON"},
      {"[\"user\"]", "it is not a JSON object of texts"},
      {"{\"user\": 5}", "the value of \"user\" is not a text"},
      {"{\"user\": null}", "the value of \"user\" is not a text"},
  };
  for (const Bad& b : bad) {
    // Starts with one entry so that a decoder which clears or fills the map before it fails is
    // noticed.
    PreferenceMap unchanged{{"kept", "yes"}};
    std::string why;
    EXPECT_FALSE(DecodePreferences(b.text, unchanged, &why)) << b.text;
    EXPECT_EQ(why, b.reason) << b.text;
    EXPECT_EQ(unchanged.size(), 1u) << b.text;
  }

  // Text that is not UTF-8 is written with replacement characters rather than not at all.
  PreferenceMap broken{{"user", "A\xff"}};
  ASSERT_TRUE(DecodePreferences(EncodePreferences(broken), read, nullptr));
  EXPECT_EQ(read.at("user"), "A\xEF\xBF\xBD");
}

// ---- The engine's side ----

std::vector<std::string> gCalls;

// A scene component that talks to the services: asks over HTTP in a routine, and takes calls
// from the page by name.
class Talker final : public Component {
 public:
  // Stays -1 until the routine has gone past its wait, then holds the number of the frame it
  // resumed in.
  long resumedAt = -1;
  std::string answer;
  void Ask() { StartRoutine(AskRoutine()); }
  void SoundMute(std::string value) {
    gCalls.push_back(object()->name() + ".SoundMute(" + value + ")");
  }
  void ContestFormClosed() { gCalls.push_back(object()->name() + ".ContestFormClosed()"); }
  // Page calls find their operation by the names given here. A method left out cannot be reached
  // from the page and gives the "no such operation" warning.
  static void Reflect(TypeBuilder<Talker>& t) {
    t.Op("SoundMute", &Talker::SoundMute).Op("ContestFormClosed", &Talker::ContestFormClosed);
  }

 private:
  Routine AskRoutine() {
    // The request's handle is held by the suspended routine. When the owner is destroyed the
    // routine goes with it, which releases the handle and cancels the request.
    HttpResponse r = co_await Engine::Current().services().http().Post(Request("https://a.test/"));
    answer = r.text;
    resumedAt = Time::frameCount();
  }
};

class EngineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is global and would otherwise carry calls over from an earlier test.
    gCalls.clear();
    RegisterComponent<Talker>("Talker");
    auto client = std::make_unique<ScriptedHttpClient>();
    // Kept before ownership moves to the engine's services, so that tests can script answers. It
    // is valid only while this client stays installed.
    http = client.get();
    engine.services().SetHttpClient(std::move(client));
  }
  void Step() { engine.Step(1.0f / 60, InputFrame{}); }
  Talker* Make(const std::string& name) {
    return engine.world().CreateObject(name)->AddComponent<Talker>();
  }

  Engine engine{Engine::Options{}};
  ScriptedHttpClient* http = nullptr;
};

TEST_F(EngineServicesTest, AnAnswerPolledInAFrameResumesItsRoutineInThatFrame) {
  Talker* t = Make("Host");
  t->Ask();
  http->Script("", HttpResponse::Ok("hello"));
  // A single step has to deliver the answer and resume the routine. If the routines ran first, the
  // answer would still be empty after it.
  Step();
  EXPECT_EQ(t->answer, "hello");
  EXPECT_EQ(t->resumedAt, engine.frame()) << "the poll comes before the routines' tick";
}

TEST_F(EngineServicesTest, DestroyingTheOwnerCancelsItsRequest) {
  Talker* t = Make("Host");
  t->Ask();
  Step();
  // Nothing is scripted, so the request is still waiting when its owner is destroyed.
  ASSERT_EQ(http->inFlight(), 1);
  engine.world().Destroy(t->object());
  // The counts are read after another step, so the test allows the cancelling to happen as late as
  // that frame.
  Step();
  EXPECT_EQ(http->cancelled(), 1);
  EXPECT_EQ(http->inFlight(), 0);
}

TEST_F(EngineServicesTest, PageCallsReachTheNamedObjectAtTheNextFrame) {
  Make("Host");
  Make("Startup")->object()->SetActive(false);
  Services& s = engine.services();
  s.ReceivePageCall({"Host", "SoundMute", "true"});
  // No value is given, which suits an operation without a parameter; SoundMute above gets its
  // value as the text "true".
  s.ReceivePageCall({"Host", "ContestFormClosed", std::nullopt});
  EXPECT_TRUE(gCalls.empty()) << "taken between frames, delivered in the next one";
  LogCapture log;
  s.ReceivePageCall({"Startup", "SoundMute", "false"});  // inactive: not found
  s.ReceivePageCall({"Host", "NoSuchThing", std::nullopt});
  s.ReceivePageCall({"Nobody", "SoundMute", "true"});
  // This one step delivers all five calls. The three that fail are logged and do not keep the
  // valid ones from arriving, in the order received.
  Step();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Host.SoundMute(true)", "Host.ContestFormClosed()"}));
  // One for the inactive "Startup" and one for "Nobody", which does not exist. "Host" is found, so
  // its unknown operation is counted by the other warning.
  EXPECT_EQ(log.CountContaining("no active scene object has that name", LogLevel::Warning), 2);
  EXPECT_EQ(log.CountContaining("which has no such operation", LogLevel::Warning), 1);
}

TEST_F(EngineServicesTest, TheVolumeIsTheMasterVolumeOfTheEnginesDevice) {
  engine.services().volume().Set(0);
  EXPECT_EQ(engine.audio().MasterVolume(), 0.0f);
  // Changed on the device, behind the service's back. A service that kept its own copy would still
  // give the 0 set above.
  engine.audio().SetMasterVolume(0.5f);
  EXPECT_EQ(engine.services().volume().Get(), 0.5f);
}

}  // namespace
}  // namespace engine
