// The REST client's set-up by the host, its addresses, its shared state, the services' guards,
// and the host's own behaviour: the home scene only, the singleton across visits, analytics, the
// bridge to the web container and the sound mute.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/services/Services.h"
#include "integration/VilmoStartup.h"
#include "integration/events/IntegrativeContainerEvent.h"
#include "integration/events/RestAPIEvent.h"
#include "integration/events/TokenEvents.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/ServerStatus.h"
#include "network/Token.h"
#include "tests/network/NetworkHarness.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using nettest::HostScene;
using nettest::NetworkHarness;
using nettest::Published;
using Tovana::Vilmo;
using Tovana::Network::RestAPI;
namespace Events = Tovana::Network::Events;

// Subscribes to INIT when it is created, before the host starts (as the settings menu will).
class InitListener final : public engine::Component {
 public:
  void OnCreate() override {
    Events::RestAPIEvent::AddEventListener(
        Events::RestAPIEvent::Type::INIT,
        Events::RestAPIEvent::Listener(this, [](const Events::RestAPIEvent::Response& r) {
          // The outcome goes into a static member because the component is created from the
          // scene's JSON by its type name, so the tests hold no pointer to it.
          outcomes.push_back(r.eventStatus);
          // The service pointer is read inside the callback, so the flag tells what was attached
          // when INIT went out, not what exists once the start has finished.
          tokenServiceAtInit = RestAPI::tokenService.get() != nullptr;
        }));
  }
  // Both statics outlive a harness. They must be cleared before a new run, or an earlier test's
  // outcomes would be counted again.
  static inline std::vector<Events::RestAPIEvent::Status> outcomes;
  static inline bool tokenServiceAtInit = false;
};

// The nesting of the braces decides the JSON: the result is
// {"name":"Listener","components":[{"type":"InitListener"}]}. With one pair fewer around the type,
// components would become an object instead of an array.
nlohmann::json InitListenerObject() {
  return {{"name", "Listener"}, {"components", {{{"type", "InitListener"}}}}};
}

// The scene is taken and returned by value, so a test can go on changing fields such as uuid or
// network before it builds its harness from the result.
HostScene WithListener(HostScene h = {}) {
  h.extraObjects.push_back(InitListenerObject());
  return h;
}

class RestClientTest : public ::testing::Test {
 protected:
  // Runs before each test body. The type name is registered here because a scene that names
  // "InitListener" is loaded later, by the harness.
  void SetUp() override {
    engine::RegisterComponent<InitListener>("InitListener");
    InitListener::outcomes.clear();
    InitListener::tokenServiceAtInit = false;
  }
  // As a fixture member it exists before the test body runs, so messages logged while a harness
  // starts are captured too.
  LogCapture log_;
};

// StartHome is deliberately not called, so these are the values in force without a host: services
// DISABLED, platform WEBGL, no service attached. The web address has no scheme, and {0} is the
// place where ServiceUrl puts the service name.
TEST_F(RestClientTest, BeforeAnyHostTheServicesAreOffAndAddressedForTheWeb) {
  NetworkHarness h;
  EXPECT_EQ(Vilmo::NetworkServices(), Vilmo::NetworkServicesStatus::DISABLED);
  EXPECT_EQ(Vilmo::Platform(), Vilmo::TargetPlatform::WEBGL);
  EXPECT_EQ(RestAPI::Url(), "//prod.example:8443/rest/{0}/amfJson");
  EXPECT_EQ(RestAPI::tokenService.get(), nullptr);
}

TEST_F(RestClientTest, TheHostStartsTheClientWhichAnnouncesItselfOnce) {
  // The scene carries the listener, so its subscription exists before the client announces itself.
  NetworkHarness h(WithListener());
  h.StartHome();
  EXPECT_EQ(Vilmo::Platform(), Vilmo::TargetPlatform::MOBILE);
  EXPECT_EQ(Vilmo::NetworkServices(), Vilmo::NetworkServicesStatus::ENABLED);
  ASSERT_NE(Vilmo::instance.get(), nullptr);
  ASSERT_NE(Vilmo::restApi.get(), nullptr);
  EXPECT_EQ(Vilmo::restApi->object(), Vilmo::instance->object());
  // Comparing the whole vector checks the number of publications as well as the status: a second
  // INIT would fail here.
  EXPECT_EQ(InitListener::outcomes, (std::vector{Events::RestAPIEvent::Status::OK}));
  // The services were attached before INIT went out, on the host's own object, in order.
  EXPECT_TRUE(InitListener::tokenServiceAtInit);
  // The raw pointer is kept for the comparison after the later scene loads, where it proves that
  // the first host object survived and was not replaced by a new one.
  engine::SceneObject* host = Vilmo::instance->object();
  EXPECT_EQ(RestAPI::metricService->object(), host);
  std::vector<std::string> types;
  // Components are listed in the order they were attached, so the comparison fails if a service is
  // missing, is added twice or changes its place.
  for (const auto& c : host->components()) types.push_back(c->typeName());
  // The listener's subscription made the INIT hub first.
  EXPECT_EQ(types, (std::vector<std::string>{"Vilmo", "RestAPI", "(unregistered component)",
                                             "Token", "AppConfig", "ServerStatus", "AppState",
                                             "Ranking", "Metric"}));
  // The same server as in the test without a host, but MOBILE puts https: in front where the web
  // address starts with //.
  EXPECT_EQ(RestAPI::Url(), "https://prod.example:8443/rest/{0}/amfJson");

  // Later visits of the home scene neither start the client again nor publish INIT again.
  h.Load("2 Game");
  // Returning to the home scene is the critical case, since that scene brings its own host. The
  // checks below expect a single Vilmo in the world, still on the first object.
  h.Load("1 Home");
  // One more frame gives a late INIT or a delayed removal the chance to show before the counts are
  // read.
  h.Step();
  EXPECT_EQ(InitListener::outcomes.size(), 1u);
  EXPECT_EQ(h.world().FindAll<Vilmo>().size(), 1u);
  EXPECT_EQ(Vilmo::instance->object(), host);
}

TEST_F(RestClientTest, AnInvalidUuidAttachesNoServiceAndAnnouncesAnError) {
  // The inputs are an empty text, a text that is no UUID, and a UUID with an opening brace but no
  // closing one. The first two are refused and the third is accepted.
  for (const char* uuid : {"", "not-a-uuid", "{31d50910-a8bf-48e5-8d11-8b548de902d8"}) {
    SCOPED_TRACE(uuid);
    // The log and the static outcomes are cleared in every round, because the expectations below
    // count exactly one warning and one outcome per UUID.
    log_.Clear();
    InitListener::outcomes.clear();
    HostScene scene = WithListener();
    scene.uuid = uuid;
    // A new harness per round, so a service attached for one UUID cannot be mistaken for the
    // result of the next.
    NetworkHarness h(scene);
    h.StartHome();
    // The text is wrapped in std::string because comparing two const char* would compare
    // addresses, not characters.
    if (std::string(uuid).empty() || std::string(uuid) == "not-a-uuid") {
      EXPECT_EQ(InitListener::outcomes, (std::vector{Events::RestAPIEvent::Status::ERROR}));
      EXPECT_EQ(log_.Count("UUID is not valid!", LogLevel::Warning), 1);
      // The refusal comes before any attachment: the Token service, first in the order of
      // attachment, and Metric, the last, are both missing.
      EXPECT_EQ(RestAPI::tokenService.get(), nullptr);
      EXPECT_EQ(RestAPI::metricService.get(), nullptr);
    } else {
      // With one brace it is still a UUID.
      EXPECT_EQ(InitListener::outcomes, (std::vector{Events::RestAPIEvent::Status::OK}));
      EXPECT_NE(RestAPI::tokenService.get(), nullptr);
    }
  }
}

TEST_F(RestClientTest, WithNetworkServicesDisabledTheClientIsSwitchedOffAndSilent) {
  HostScene scene = WithListener();
  // The value 0 turns the services off in the host's scene fields.
  scene.network = 0;
  NetworkHarness h(scene);
  h.StartHome();
  // Unlike an invalid UUID, which publishes INIT with ERROR, switched-off services publish no INIT
  // at all. A listener that waits for INIT gets no call in this case.
  EXPECT_TRUE(InitListener::outcomes.empty());
  // The client component is still there and can be reached through the host, but it is disabled
  // and has attached no service.
  ASSERT_NE(Vilmo::restApi.get(), nullptr);
  EXPECT_FALSE(Vilmo::restApi->enabled());
  EXPECT_EQ(RestAPI::tokenService.get(), nullptr);
}

TEST_F(RestClientTest, AHostWithoutARestClientSetsNothingUp) {
  HostScene scene = WithListener();
  scene.withRestClient = false;
  NetworkHarness h(scene);
  h.StartHome();
  EXPECT_TRUE(InitListener::outcomes.empty());
  // Without a client the pointer stays null while the host itself is still registered, so a
  // non-null instance does not imply a usable restApi.
  EXPECT_EQ(Vilmo::restApi.get(), nullptr);
  EXPECT_NE(Vilmo::instance.get(), nullptr);
}

TEST_F(RestClientTest, AHostOutsideTheHomeSceneDoesNothing) {
  NetworkHarness h;
  auto sink = std::make_unique<engine::RecordingAnalytics>();
  // The raw pointer is taken before the move. The services own the sink from then on, so the
  // pointer is good only while the harness lives and the sink stays installed.
  engine::RecordingAnalytics* analytics = sink.get();
  h.services().SetAnalytics(std::move(sink));
  h.Load("2 Game");
  // The component is added by hand, because what matters is the scene it wakes up in: in "2 Game"
  // it must not register itself, send analytics or switch the services on.
  h.world().CreateObject("host")->AddComponent<Vilmo>();
  EXPECT_EQ(Vilmo::instance.get(), nullptr);
  EXPECT_TRUE(analytics->events().empty());
  EXPECT_EQ(Vilmo::NetworkServices(), Vilmo::NetworkServicesStatus::DISABLED);
}

TEST_F(RestClientTest, EveryArrivalAtHomeSendsHomeOpenAndOnlyTheFirstLacksTheVersion) {
  HostScene scene;
  scene.gameVersion = "2.0.1";
  NetworkHarness h(scene);
  auto sink = std::make_unique<engine::RecordingAnalytics>();
  engine::RecordingAnalytics* analytics = sink.get();
  h.services().SetAnalytics(std::move(sink));
  h.StartHome();
  // The route is Home, Game, Home, Home. That makes three arrivals at home, and the visit to the
  // game scene must add no event, hence exactly three below.
  h.Load("2 Game");
  h.Load("1 Home");
  h.Load("1 Home");
  const auto& e = analytics->events();
  ASSERT_EQ(e.size(), 3u);
  for (const auto& event : e) EXPECT_EQ(event.name, "HomeOpen");
  // The first event goes out with no parameters although the scene has a version. The second and
  // third carry "2.0.1".
  EXPECT_EQ(e[0].parameters, engine::AnalyticsParameters{});
  EXPECT_EQ(e[1].parameters, (engine::AnalyticsParameters{{"Version", "2.0.1"}}));
  EXPECT_EQ(e[2].parameters, (engine::AnalyticsParameters{{"Version", "2.0.1"}}));
}

TEST_F(RestClientTest, AddressesOfTheFourTemplates) {
  NetworkHarness h;
  h.StartHome();  // MOBILE
  // Test and production servers on the mobile and web platforms give the four templates.
  // ServiceUrl replaces {0}, so "Token" becomes .../rest/Token/amfJson.
  RestAPI::SetServerMobile(RestAPI::TargetServer::TEST);
  EXPECT_EQ(RestAPI::ServiceUrl("Token"), "https://test.example/rest/Token/amfJson");
  RestAPI::SetServerMobile(RestAPI::TargetServer::PRODUCTION);
  EXPECT_EQ(RestAPI::ServiceUrl("Metric"), "https://prod.example:8443/rest/Metric/amfJson");
  // A number outside the enumeration selects no template, and the address is then empty instead of
  // falling back to a server.
  RestAPI::SetServerMobile(static_cast<RestAPI::TargetServer>(7));
  EXPECT_EQ(RestAPI::Url(), "");

  // The second harness starts while the first still exists. Platform and addresses are static, so
  // from here on they are those of the web host.
  HostScene web;
  web.platform = 0;
  NetworkHarness w(web);
  w.StartHome();
  EXPECT_EQ(RestAPI::Url(), "//prod.example:8443/rest/{0}/amfJson");
  RestAPI::SetServerWebGL(RestAPI::TargetServer::TEST);
  EXPECT_EQ(RestAPI::ServiceUrl("AppState"), "//test.example/rest/AppState/amfJson");
  // A value below the enumeration is handled like the 7 above it.
  RestAPI::SetServerWebGL(static_cast<RestAPI::TargetServer>(-1));
  EXPECT_EQ(RestAPI::Url(), "");
}

TEST_F(RestClientTest, SharedStateGoesThroughTheHostsRestClient) {
  NetworkHarness h;
  h.StartHome();
  // The expectations compare the static setters and getters with the fields of this one component,
  // which shows where the values are really kept.
  RestAPI* client = Vilmo::restApi.get();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(RestAPI::Uuid(), nettest::kUuid);
  RestAPI::SetToken("t-1");
  EXPECT_EQ(client->tokenEditor, "t-1");
  RestAPI::SetCredentials({"x", "heslo"});
  EXPECT_EQ(client->userEditor, "x");
  EXPECT_EQ(RestAPI::Credentials().password, "heslo");
  // Default credentials clear the user, and the editor field follows.
  RestAPI::SetCredentials({});
  EXPECT_EQ(client->userEditor, "");
}

TEST_F(RestClientTest, TheDeploymentsOptionsOverrideTheHostsSceneFields) {
  // The deployment's fields are optional. Those left unset, such as networkServices here, leave
  // the scene's value in force.
  Tovana::Network::Deployment d;
  d.platform = Vilmo::TargetPlatform::MOBILE;
  d.server = RestAPI::TargetServer::TEST;
  d.uuid.emplace("{31d50910-a8bf-48e5-8d11-8b548de902d8}");
  HostScene scene;
  // The scene asks for the web platform (0) and the deployment for MOBILE, so the result shows
  // which of them wins.
  scene.platform = 0;
  NetworkHarness h(scene, d);
  h.StartHome();
  EXPECT_EQ(Vilmo::Platform(), Vilmo::TargetPlatform::MOBILE);
  EXPECT_EQ(RestAPI::ServerMobile(), RestAPI::TargetServer::TEST);
  EXPECT_EQ(RestAPI::Uuid(), "{31d50910-a8bf-48e5-8d11-8b548de902d8}");

  // Only the services are overridden this time. The default scene would enable them, as the start
  // test shows.
  Tovana::Network::Deployment off;
  off.networkServices = Vilmo::NetworkServicesStatus::DISABLED;
  NetworkHarness o(HostScene{}, off);
  o.StartHome();
  EXPECT_EQ(Vilmo::NetworkServices(), Vilmo::NetworkServicesStatus::DISABLED);
}

// Every operation, called while network services are off, logs its own message and sends
// nothing.
TEST_F(RestClientTest, GuardedCallsLogTheirMessageAndSendNothing) {
  // No host is started, so the network services keep their DISABLED state and the guards are what
  // answers.
  NetworkHarness h;
  auto scripted = std::make_unique<engine::ScriptedHttpClient>();
  engine::ScriptedHttpClient* http = scripted.get();
  h.services().SetHttpClient(std::move(scripted));
  // RestAPI's service pointers are null without a host, so the components are put on a plain
  // object and called directly.
  engine::SceneObject* o = h.world().CreateObject("services");
  auto* token = o->AddComponent<Tovana::Network::Token>();
  auto* state = o->AddComponent<Tovana::Network::AppState>();
  auto* ranking = o->AddComponent<Tovana::Network::Ranking>();
  auto* metric = o->AddComponent<Tovana::Network::Metric>();
  auto* status = o->AddComponent<Tovana::Network::ServerStatus>();
  auto* config = o->AddComponent<Tovana::Network::AppConfig>();
  const std::vector<Tovana::Network::Data::StateData> states = {{"a", "b"}};
  // Each entry pairs a call with its expected message. SaveAppState appears three times because it
  // has overloads for one record, a vector and a span, and each has to be guarded. The lambdas
  // capture the locals by reference, so the table must not outlive this test.
  const std::vector<std::pair<std::function<void()>, const char*>> calls = {
      {[&] { token->CreateToken("u"); }, "CreateToken error, Server communication is disabled!"},
      {[&] { token->GetStatus("t"); }, "GetStatus error, Server communication is disabled!"},
      {[&] { token->KillToken("t"); }, "KillToken error, Server communication is disabled!"},
      {[&] {
         token->Login({"a", "b"}, "t");
       },
       "Login error, Server communication is disabled!"},
      {[&] { state->GetAppStates("t"); }, "GetAppStates error, network services disabled!"},
      {[&] { state->SaveAppState(1, "m", states[0], "t"); },
       "SaveAppState error, network services disabled!"},
      {[&] { state->SaveAppState(1, "m", states, "t"); },
       "SaveAppState error, network services disabled!"},
      {[&] { state->SaveAppState(1, "m", std::span(states), "t"); },
       "SaveAppState error, network services disabled!"},
      {[&] { state->LoadAppState(1, "r", "t"); }, "LoadAppState error, network services disabled!"},
      {[&] { state->RemoveAppState(1, "t"); }, "RemoveAppState error, network services disabled!"},
      {[&] { ranking->GetRanking("t"); }, "GetRanking error, network services disabled!"},
      {[&] { ranking->SaveRank(1, 2, "t"); }, "SaveRank error, network services disabled!"},
      {[&] { metric->GetCounter("k", "t"); }, "GetCounter error, network services disabled!"},
      {[&] { metric->IncrementCounter("k", 1, "t"); },
       "IncrementCounter error, network services disabled!"},
      {[&] { status->GetServerStatus("t"); }, "GetServerStatus error, network services disabled!"},
      {[&] { config->GetAppConfig("t"); }, "GetAppConfig error, network services disabled!"},
  };
  for (const auto& [call, message] : calls) {
    log_.Clear();
    call();
    EXPECT_EQ(log_.Count(message, LogLevel::Error), 1) << message;
    // The total must be one as well, so a guarded call may not log anything besides its own
    // message.
    EXPECT_EQ(log_.Entries().size(), 1u) << message;
  }
  // The frames give a deferred request time to be sent. Checking at once would miss it.
  h.Frames(2);
  EXPECT_TRUE(http->sent().empty());
}

// A page that records the calls it is given and answers from a table.
class FakePage final : public engine::WebContainer {
 public:
  bool present() const override { return true; }
  // The call is recorded before the lookup, so a function without an answer still shows in the
  // list. The argument is recorded but does not influence the answer, and an unlisted function
  // answers with an empty text.
  std::string CallPage(std::string_view function, std::string_view argument) override {
    calls.push_back(std::string(function) + "(" + std::string(argument) + ")");
    auto it = answers.find(std::string(function));
    return it == answers.end() ? "" : it->second;
  }
  std::map<std::string, std::string> answers;
  std::vector<std::string> calls;
};

TEST_F(RestClientTest, OnTheWebBuildTheHostTakesTheContainersSession) {
  HostScene scene;
  scene.platform = 0;
  NetworkHarness h(scene);
  auto page = std::make_unique<FakePage>();
  FakePage* p = page.get();
  // The page answers with a token, a server name and a configuration. "TRUE" in capitals checks
  // that the logged text is read regardless of case.
  p->answers = {{"GetToken", "tok-9"},
                {"GetTargetServer", "TEST"},
                {"GetAppConfig",
                 R"({"flashvars":{"sessionTicket":42},"player":{"nick":"Ema","logged":"TRUE"}})"}};
  h.services().SetWebContainer(std::move(page));
  h.Load("0 Startup");
  h.StartHome();
  // The comparison fixes the order and the number of the calls: readiness first, then the three
  // questions, each asked once.
  EXPECT_EQ(p->calls, (std::vector<std::string>{"VeltAppReady()", "GetToken()", "GetTargetServer()",
                                                "GetAppConfig()"}));
  EXPECT_EQ(RestAPI::Token(), "tok-9");
  EXPECT_EQ(RestAPI::ServerWebGL(), RestAPI::TargetServer::TEST);
  EXPECT_TRUE(RestAPI::UserLogged());
  EXPECT_EQ(RestAPI::Credentials().user, "Ema");
  // The configuration gives a nick but no password, so the user is signed in with an empty one.
  EXPECT_EQ(RestAPI::Credentials().password, "");
  EXPECT_EQ(RestAPI::SessionTicket(), 42);
  EXPECT_EQ(Vilmo::restApi->userEditor, "Ema");

  Tovana::Vilmo::ShowContestForm(12);
  // The number reaches the page as decimal text.
  EXPECT_EQ(p->calls.back(), "ShowContestForm(12)");
}

TEST_F(RestClientTest, OnTheWebBuildAnUnreadableConfigurationTakesNoSession) {
  HostScene scene;
  scene.platform = 0;
  NetworkHarness h(scene);
  auto page = std::make_unique<FakePage>();
  // GetToken has no entry and therefore answers with an empty text. "staging" names no known
  // server, and the configuration is not JSON.
  page->answers = {{"GetTargetServer", "staging"}, {"GetAppConfig", "<html>"}};
  h.services().SetWebContainer(std::move(page));
  h.StartHome();
  // An unknown server name ends at PRODUCTION, and the unreadable configuration leaves the user
  // signed out with ticket 0. The host carries on after a single warning.
  EXPECT_EQ(RestAPI::ServerWebGL(), RestAPI::TargetServer::PRODUCTION);
  EXPECT_FALSE(RestAPI::UserLogged());
  EXPECT_EQ(RestAPI::SessionTicket(), 0);
  EXPECT_EQ(log_.CountContaining("configuration cannot be read", LogLevel::Warning), 1);
}

TEST_F(RestClientTest, OutsideTheWebBuildTheBridgeTracesAndTheContestFormClosesAtOnce) {
  NetworkHarness h;
  // The tracing switches are static and outlast the harness, so they are turned off again at the
  // end. Otherwise the test that expects no traces would depend on the order of the tests.
  Vilmo::SetVerboseForTests(true);
  Tovana::VilmoStartup::SetVerboseForTests(true);
  h.Load("0 Startup");
  h.StartHome();
  EXPECT_TRUE(log_.Has("Velt -> Integrative Container: VeltAppReady()", LogLevel::Info));
  // Without a web container the questions are answered with empty texts, but they are still
  // traced.
  EXPECT_EQ(Vilmo::GetToken(), "");
  EXPECT_EQ(Vilmo::GetTargetServer(), "");
  EXPECT_EQ(Vilmo::GetAppConfig(), "");
  for (const char* call : {"GetToken", "GetTargetServer", "GetAppConfig"}) {
    EXPECT_TRUE(log_.Has(std::string("Velt -> Integrative Container -> Velt: ") + call + "()",
                         LogLevel::Info))
        << call;
  }
  using Hub = Tovana::Events::IntegrativeContainerEvent;
  int closed = 0;
  // The address of the counter serves as the listener's owner. The comparison adds 1 for an OK
  // status and 0 for any other, so a form closed with a failure would not be counted.
  Hub::AddEventListener(Hub::Type::CONTEST_FORM_CLOSED, {&closed, [&](const Hub::Response& r) {
                                                           closed += r.status == Hub::Status::OK;
                                                         }});
  Vilmo::ShowContestForm(7);
  // No frame has run since the call, so the closing event must have been published from within
  // ShowContestForm.
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(log_.Has("Velt -> Integrative Container: ShowContestForm( 7 )", LogLevel::Info));
  // The page's call, delivered between frames by the scene object's name.
  h.services().ReceivePageCall({"Vilmo", "ContestFormClosed", std::nullopt});
  // The page's call takes effect in this step, which raises the count from 1 to 2.
  h.Step();
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(log_.Has("Integrative Container -> Velt: ContestFormClosed()", LogLevel::Info));
  Vilmo::SetVerboseForTests(false);
  Tovana::VilmoStartup::SetVerboseForTests(false);
}

TEST_F(RestClientTest, SoundMuteSetsTheMasterVolumeFromATruthText) {
  NetworkHarness h;
  Vilmo::SetVerboseForTests(true);
  Tovana::VilmoStartup::SetVerboseForTests(true);
  h.Load("0 Startup");
  // Sends the text to the named object, runs one frame so that the call is delivered, and returns
  // the resulting master volume.
  auto mute = [&](const char* object, const char* value) {
    h.services().ReceivePageCall({object, "SoundMute", std::string(value)});
    h.Step();
    return h.services().volume().Get();
  };
  // Before the home scene the startup object receives the call. After StartHome the same call goes
  // to "Vilmo".
  EXPECT_EQ(mute("VilmoStartup", "True"), 0.0f);
  EXPECT_EQ(mute("VilmoStartup", "false"), 1.0f);
  h.StartHome();
  // A level of 0.5 differs from both possible results. Unmuting below gives 1.0, so the level from
  // before the mute is not restored.
  h.services().volume().Set(0.5f);
  EXPECT_EQ(mute("Vilmo", "TRUE"), 0.0f);
  // The traced number is the volume, not the mute flag: "True" gives 0 and "false" gives 1. Two
  // lines are expected, one from the startup object and one from the host.
  EXPECT_EQ(log_.Count("Integrative Container -> Velt: SoundMute( 0 )"), 2);
  EXPECT_EQ(mute("Vilmo", "false"), 1.0f);
  EXPECT_EQ(log_.Count("Integrative Container -> Velt: SoundMute( 1 )"), 2);
  // Any other text changes nothing and traces nothing.
  log_.Clear();
  // " true" is refused, so blanks are not trimmed here, unlike the logged text of the application
  // configuration. The volume is already 1.0, so a text misread as false would go unnoticed; the
  // missing trace below rules that out.
  for (const char* bad : {"yes", " true", "1", ""}) EXPECT_EQ(mute("Vilmo", bad), 1.0f) << bad;
  EXPECT_EQ(log_.CountContaining("SoundMute"), 0);
  Vilmo::SetVerboseForTests(false);
  Tovana::VilmoStartup::SetVerboseForTests(false);
}

// The same steps as in the tracing test without the switches. The searched text occurs in the
// traces of both directions, so one count covers them all.
TEST_F(RestClientTest, NothingIsTracedUnlessTracingIsOn) {
  NetworkHarness h;
  h.Load("0 Startup");
  h.StartHome();
  Vilmo::ShowContestForm(3);
  EXPECT_EQ(log_.CountContaining("Integrative Container"), 0);
}

}  // namespace
