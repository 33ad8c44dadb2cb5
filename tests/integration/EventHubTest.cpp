// The hub mechanism: hubs made on first use on their carrier, listeners by topic, publications
// delivered synchronously or dropped, the missing-carrier messages, hubs that go with their
// carrier, and listeners whose object is gone.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Vilmo.h"
#include "integration/events/AppConfigEvents.h"
#include "integration/events/AppStateEvents.h"
#include "integration/events/IntegrativeContainerEvent.h"
#include "integration/events/MetricEvents.h"
#include "integration/events/RankingEvents.h"
#include "integration/events/ServerStatusEvents.h"
#include "integration/events/SettingsEvent.h"
#include "integration/events/TokenEvents.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using Tovana::Events::Carrier;
using Tovana::Events::IntegrativeContainerEvent;
using Tovana::Network::Events::RestAPIEvent;
using Tovana::Network::Events::Token_GetStatusEvent;
using Tovana::Network::Events::Token_LoginEvent;
using Tovana::Settings::Events::SettingsEvent;

// Drives the static calls of the event hubs against a headless engine world and checks who was
// called, where each hub lives and what was logged. A test puts a carrier component on a scene
// object, adds listeners, publishes with InvokeEvent and reads the results at once, since delivery
// happens inside the call. The carrier has to exist before a listener is added, because without
// one the registration is dropped and not kept for later. Live() gives the current hub or null,
// and ListenerCount() tells a topic never subscribed to from one that has been emptied. The
// fixture gives each test its own engine and log capture, while the host pointer Vilmo::instance
// is static and has to be cleared by the test that sets it.
constexpr const char* kVilmoMissing = "Vilmo prefab is missing!";
// This one is expected at Error level and the other at Warning, so the first test counts each with
// its level.
constexpr const char* kSettingsMissing = "Settings prefab is missing!";

// The kind is a template argument, so the two aliases are distinct component types that differ
// just in the answer of carrierKind(). A REST carrier can thus hold the token hubs, and it takes a
// Settings carrier to hold SettingsEvent.
template <Carrier kKind>
class TestCarrier final : public engine::Component, public Tovana::Events::HubCarrier {
 public:
  Carrier carrierKind() const override { return kKind; }
};
using RestCarrier = TestCarrier<Carrier::RestClient>;
using SettingsCarrier = TestCarrier<Carrier::Settings>;

// A listener object that records the payloads it was given.
class Recorder final : public engine::Component {
 public:
  // Keeps the address, not a copy, so that a test can prove two listeners were handed the very
  // object passed to InvokeEvent. The pointer is for comparing: it dangles once the publisher's
  // response goes out of scope.
  void OnStatus(const Token_GetStatusEvent::Response& r) { seen.push_back(&r); }
  std::vector<const Token_GetStatusEvent::Response*> seen;
};

class EventHubTest : public ::testing::Test {
 protected:
  EventHubTest() : engine_(engine::Engine::Options{}) {}

  engine::World& world() { return engine_.world(); }
  engine::SceneObject* Object(const std::string& name) { return world().CreateObject(name); }
  // Called after World::Destroy, which marks an object as going; the end of the frame carries the
  // removal through.
  void EndFrame() { world().EndFrame(); }

  engine::Engine engine_;
  // Declared after engine_, so it is constructed once the engine exists and destroyed before the
  // engine goes.
  LogCapture log_;
};

using StatusListener = Token_GetStatusEvent::Listener;

TEST_F(EventHubTest, WithoutACarrierEveryCallLogsOnceAndDoesNothing) {
  int calls = 0;
  // The first argument is the listener's key, here the address of the counter. Adding and removing
  // use this same object, so both name the same registration.
  const StatusListener listener(&calls, [&](const auto&) { ++calls; });
  Token_GetStatusEvent::AddEventListener(Token_GetStatusEvent::Type::GET_STATUS, listener);
  Token_GetStatusEvent::InvokeEvent(Token_GetStatusEvent::Type::GET_STATUS, {});
  Token_GetStatusEvent::RemoveEventListener(Token_GetStatusEvent::Type::GET_STATUS, listener);
  // Add, invoke and remove each log one warning, which makes 3; a call without a carrier is
  // reported whatever it was meant to do.
  EXPECT_EQ(log_.Count(kVilmoMissing, LogLevel::Warning), 3);
  SettingsEvent::InvokeEvent(SettingsEvent::Type::LOGOUT, {});
  EXPECT_EQ(log_.Count(kSettingsMissing, LogLevel::Error), 1);
  IntegrativeContainerEvent::InvokeEvent(IntegrativeContainerEvent::Type::CONTEST_FORM_CLOSED, {});
  // The container hub reports the same message as the REST hubs, so the count goes from 3 to 4,
  // while the settings call before it left this count alone.
  EXPECT_EQ(log_.Count(kVilmoMissing, LogLevel::Warning), 4);
  EXPECT_EQ(calls, 0);
  // Asking for the live hub is silent: the count is still 4 at the end of the test.
  EXPECT_EQ(Token_GetStatusEvent::Live(), nullptr);

  // The listener was not kept: a carrier that appears later starts with an empty hub.
  Object("client")->AddComponent<RestCarrier>();
  Token_GetStatusEvent::InvokeEvent(Token_GetStatusEvent::Type::GET_STATUS, {});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log_.Count(kVilmoMissing), 4);
}

TEST_F(EventHubTest, TheFirstPublicationMakesTheHubOnItsCarrierAndIsLost) {
  engine::SceneObject* client = Object("client");
  client->AddComponent<RestCarrier>();
  Token_LoginEvent::InvokeEvent(Token_LoginEvent::Type::LOGIN, {});
  ASSERT_NE(Token_LoginEvent::Live(), nullptr);
  EXPECT_EQ(Token_LoginEvent::Live()->object(), client);
  // The hub is itself a component on the carrier's object, so the object's own lookup and Live()
  // give the same pointer.
  EXPECT_EQ(client->GetComponent<Token_LoginEvent>(), Token_LoginEvent::Live());
  // -1 means the topic has no event yet, as publishing alone does not create one. A topic whose
  // listeners were all removed gives 0 instead.
  EXPECT_EQ(Token_LoginEvent::ListenerCount(Token_LoginEvent::Type::LOGIN), -1);
  // Other hubs are made only when they are used.
  EXPECT_EQ(client->GetComponent<Token_GetStatusEvent>(), nullptr);
  // Publishing with a carrier but no listeners is normal and leaves no message.
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(EventHubTest, ListenersOfATopicGetTheSameResponseBeforeInvokeReturns) {
  Object("client")->AddComponent<RestCarrier>();
  Recorder* a = Object("a")->AddComponent<Recorder>();
  Recorder* b = Object("b")->AddComponent<Recorder>();
  using Type = Token_GetStatusEvent::Type;
  // Bind makes a listener from a member function and its object. Binding the same pair again gives
  // one that matches, so the removals below need no saved copy.
  Token_GetStatusEvent::AddEventListener(Type::GET_STATUS,
                                         StatusListener::Bind<&Recorder::OnStatus>(a));
  Token_GetStatusEvent::AddEventListener(Type::GET_STATUS,
                                         StatusListener::Bind<&Recorder::OnStatus>(b));
  Token_GetStatusEvent::Response response;
  response.status = "alive";
  Token_GetStatusEvent::InvokeEvent(Type::GET_STATUS, response);
  // No frame is stepped between InvokeEvent and this check, so the delivery must have been
  // synchronous. ASSERT stops the test here if it was not, before seen[0] is read from an empty
  // vector.
  ASSERT_EQ(a->seen.size(), 1u);
  ASSERT_EQ(b->seen.size(), 1u);
  // Equal addresses show that the response went through by reference, without a copy for each
  // listener.
  EXPECT_EQ(a->seen[0], &response);
  EXPECT_EQ(b->seen[0], &response);

  // Removing one binding takes out that registration only; the topic stays.
  Token_GetStatusEvent::RemoveEventListener(Type::GET_STATUS,
                                            StatusListener::Bind<&Recorder::OnStatus>(a));
  Token_GetStatusEvent::InvokeEvent(Type::GET_STATUS, response);
  EXPECT_EQ(a->seen.size(), 1u);
  EXPECT_EQ(b->seen.size(), 2u);
  Token_GetStatusEvent::RemoveEventListener(Type::GET_STATUS,
                                            StatusListener::Bind<&Recorder::OnStatus>(b));
  // 0 and not -1: the topic keeps its event after its last listener has left.
  EXPECT_EQ(Token_GetStatusEvent::ListenerCount(Type::GET_STATUS), 0);
  Token_GetStatusEvent::InvokeEvent(Type::GET_STATUS, response);
  EXPECT_EQ(b->seen.size(), 2u);
  // Removing what is not registered does nothing.
  Token_GetStatusEvent::RemoveEventListener(Type::GET_STATUS,
                                            StatusListener::Bind<&Recorder::OnStatus>(a));
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(EventHubTest, TopicsOfOneHubAreSeparate) {
  Object("settings")->AddComponent<SettingsCarrier>();
  std::vector<std::string> seen;
  using Type = SettingsEvent::Type;
  using Status = SettingsEvent::Status;
  // Both listeners use &seen as their key. They sit in different topics, so neither gets the
  // other's publications.
  SettingsEvent::AddEventListener(
      Type::TOKEN, {&seen, [&](const SettingsEvent::Response& r) {
                      seen.push_back(r.eventStatus == Status::ERROR ? "token error" : "token");
                    }});
  SettingsEvent::AddEventListener(Type::LOGOUT,
                                  {&seen, [&](const auto&) { seen.push_back("logout"); }});
  SettingsEvent::InvokeEvent(Type::LOGOUT, {});
  // Nobody listens to MENU_OPEN, so this publication must add nothing: three are sent and two
  // entries are expected, in the order of publishing.
  SettingsEvent::InvokeEvent(Type::MENU_OPEN, {});
  SettingsEvent::InvokeEvent(Type::TOKEN, {Status::ERROR});
  EXPECT_EQ(seen, (std::vector<std::string>{"logout", "token error"}));
}

TEST_F(EventHubTest, TheHostsHubsLiveOnTheHostSingleton) {
  // Before the host registers itself there is no carrier, even with a host in the world.
  engine::SceneObject* hostObject = Object("host");
  Tovana::Vilmo* host = hostObject->AddComponent<Tovana::Vilmo>();
  IntegrativeContainerEvent::InvokeEvent(IntegrativeContainerEvent::Type::CONTEST_FORM_CLOSED, {});
  EXPECT_EQ(log_.Count(kVilmoMissing), 1);
  // This assignment is what makes the host a carrier; adding the component was not enough.
  Tovana::Vilmo::instance = host;
  int closed = 0;
  IntegrativeContainerEvent::AddEventListener(
      IntegrativeContainerEvent::Type::CONTEST_FORM_CLOSED,
      {&closed, [&](const IntegrativeContainerEvent::Response& r) {
         // The comparison adds 1 for OK and 0 otherwise. The response published below is built
         // from {}, and the expected 1 shows that its default status is OK.
         closed += r.status == IntegrativeContainerEvent::Status::OK;
       }});
  IntegrativeContainerEvent::InvokeEvent(IntegrativeContainerEvent::Type::CONTEST_FORM_CLOSED, {});
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(IntegrativeContainerEvent::Live()->object(), hostObject);
  // The pointer is static and the engine goes with the test, so leaving it set would hand later
  // tests a host that no longer exists.
  Tovana::Vilmo::instance = nullptr;
}

TEST_F(EventHubTest, AHubGoesWithItsCarrierAndTheNextCallStartsAnEmptyOneElsewhere) {
  engine::SceneObject* first = Object("first");
  first->AddComponent<RestCarrier>();
  engine::SceneObject* inactive = Object("inactive");
  inactive->AddComponent<RestCarrier>();
  // Created before the second carrier but switched off, so the hub must pass over it once the
  // first is gone.
  inactive->SetActive(false);
  engine::SceneObject* second = Object("second");
  second->AddComponent<RestCarrier>();

  int calls = 0;
  const RestAPIEvent::Listener listener(&calls, [&](const auto&) { ++calls; });
  RestAPIEvent::AddEventListener(RestAPIEvent::Type::INIT, listener);
  EXPECT_EQ(RestAPIEvent::Live()->object(), first);

  world().Destroy(first);
  // Going already: not a carrier any more, within the same frame too.
  EXPECT_EQ(RestAPIEvent::Live(), nullptr);
  EndFrame();
  // Makes a new hub on the second carrier. The counter stays 0 because the listener was registered
  // with the hub that went away, so it has to be added again below.
  RestAPIEvent::InvokeEvent(RestAPIEvent::Type::INIT, {});
  EXPECT_EQ(calls, 0);
  ASSERT_NE(RestAPIEvent::Live(), nullptr);
  EXPECT_EQ(RestAPIEvent::Live()->object(), second);
  RestAPIEvent::AddEventListener(RestAPIEvent::Type::INIT, listener);
  RestAPIEvent::InvokeEvent(RestAPIEvent::Type::INIT, {});
  EXPECT_EQ(calls, 1);
  // A carrier could be found at each add and publication, so moving the hub gave no warning.
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(EventHubTest, AListenerWhoseObjectIsGoneIsSkipped) {
  Object("client")->AddComponent<RestCarrier>();
  engine::SceneObject* listenerObject = Object("listener");
  Recorder* recorder = listenerObject->AddComponent<Recorder>();
  Token_GetStatusEvent::AddEventListener(Token_GetStatusEvent::Type::GET_STATUS,
                                         StatusListener::Bind<&Recorder::OnStatus>(recorder));
  world().Destroy(listenerObject);
  EndFrame();
  // The listener stays registered (hubs never drop one by themselves) and is not called.
  EXPECT_EQ(Token_GetStatusEvent::ListenerCount(Token_GetStatusEvent::Type::GET_STATUS), 1);
  // No count is checked afterwards, since the Recorder that would hold it is destroyed; the call
  // has to return without touching it.
  Token_GetStatusEvent::InvokeEvent(Token_GetStatusEvent::Type::GET_STATUS, {});
}

TEST_F(EventHubTest, ListenersMayChangeTheHubsWhileTheyAreCalled) {
  Object("client")->AddComponent<RestCarrier>();
  using Type = Token_GetStatusEvent::Type;
  std::vector<std::string> order;
  // Used for its address alone, as a key that differs from &order; the value is never read.
  int key = 0;
  // Shares the key &order with the "second" listener in the same topic. Both are called in the
  // last round, so adding a listener does not replace one with an equal key.
  const StatusListener late(&order, [&](const auto&) { order.push_back("late"); });
  // The first listener removes itself, adds another listener to its topic, publishes on another
  // hub and subscribes to a topic that had no event yet.
  const StatusListener first(&key, [&](const auto&) {
    order.push_back("first");
    // Removal goes by the key: this listener has no callback at all, yet it takes out the one
    // being run.
    Token_GetStatusEvent::RemoveEventListener(Type::GET_STATUS, StatusListener(&key, nullptr));
    Token_GetStatusEvent::AddEventListener(Type::GET_STATUS, late);
    Token_LoginEvent::AddEventListener(Token_LoginEvent::Type::LOGIN,
                                       {&order, [&](const auto&) { order.push_back("login"); }});
    // A publication nested in another one is delivered before it returns, which is why "login"
    // comes ahead of "second" in the expected order.
    Token_LoginEvent::InvokeEvent(Token_LoginEvent::Type::LOGIN, {});
  });
  Token_GetStatusEvent::AddEventListener(Type::GET_STATUS, first);
  Token_GetStatusEvent::AddEventListener(Type::GET_STATUS,
                                         {&order, [&](const auto&) { order.push_back("second"); }});
  Token_GetStatusEvent::InvokeEvent(Type::GET_STATUS, {});
  // Those registered when the publication began are called; the one added during it is not.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "login", "second"}));
  order.clear();
  // With "first" removed nothing publishes LOGIN any more, and "late", added during the previous
  // round, now follows "second".
  Token_GetStatusEvent::InvokeEvent(Type::GET_STATUS, {});
  EXPECT_EQ(order, (std::vector<std::string>{"second", "late"}));
}

// Every hub of the table: its carrier, its topics and its outcome codes with their numbers.
TEST_F(EventHubTest, TheSeventeenHubs) {
  namespace N = Tovana::Network::Events;
  using S = N::ServiceStatus;
  // Checked at compile time, so reordering these outcome codes stops the build.
  static_assert(static_cast<int>(S::OK) == 0 && static_cast<int>(S::ERROR) == 1 &&
                static_cast<int>(S::NETWORK_ERROR) == 2 && static_cast<int>(S::HTTP_ERROR) == 3);
  static_assert(static_cast<int>(SettingsEvent::Type::LOGOUT) == 5 &&
                static_cast<int>(SettingsEvent::Status::HTTP_ERROR) == 3);
  static_assert(static_cast<int>(IntegrativeContainerEvent::Status::ERROR) == 1);
  static_assert(static_cast<int>(RestAPIEvent::Status::ERROR) == 1);

  engine::SceneObject* client = Object("client");
  client->AddComponent<RestCarrier>();
  int published = 0;
  // The hub type is passed as an empty std::type_identity tag, so no hub object has to be
  // constructed for the call. The listener is added before publishing, so each call of check
  // raises published by 1.
  auto check = [&](auto hub, auto type) {
    using H = typename decltype(hub)::type;
    typename H::Response response{};
    H::AddEventListener(type, {&published, [&](const auto&) { ++published; }});
    H::InvokeEvent(type, response);
    EXPECT_EQ(H::Live()->object(), client);
  };
  check(std::type_identity<RestAPIEvent>{}, RestAPIEvent::Type::INIT);
  check(std::type_identity<N::Token_CreateTokenEvent>{},
        N::Token_CreateTokenEvent::Type::CREATE_TOKEN);
  check(std::type_identity<N::Token_GetStatusEvent>{}, N::Token_GetStatusEvent::Type::GET_STATUS);
  check(std::type_identity<N::Token_KillTokenEvent>{}, N::Token_KillTokenEvent::Type::KILL_TOKEN);
  check(std::type_identity<N::Token_LoginEvent>{}, N::Token_LoginEvent::Type::LOGIN);
  check(std::type_identity<N::AppState_GetAppStatesEvent>{},
        N::AppState_GetAppStatesEvent::Type::GET_APP_STATES);
  check(std::type_identity<N::AppState_LoadAppStateEvent>{},
        N::AppState_LoadAppStateEvent::Type::LOAD_APP_STATE);
  check(std::type_identity<N::AppState_SaveAppStateEvent>{},
        N::AppState_SaveAppStateEvent::Type::SAVE_APP_STATE);
  check(std::type_identity<N::AppState_RemoveAppStateEvent>{},
        N::AppState_RemoveAppStateEvent::Type::REMOVE_APP_STATE);
  check(std::type_identity<N::Ranking_GetRankingEvent>{},
        N::Ranking_GetRankingEvent::Type::GET_RANKING);
  check(std::type_identity<N::Ranking_SaveRankEvent>{}, N::Ranking_SaveRankEvent::Type::SAVE_RANK);
  check(std::type_identity<N::Metric_GetCounterEvent>{},
        N::Metric_GetCounterEvent::Type::GET_COUNTER);
  check(std::type_identity<N::Metric_IncrementCounterEvent>{},
        N::Metric_IncrementCounterEvent::Type::INCREMENT_COUNTER);
  check(std::type_identity<N::ServerStatus_GetServerStatusEvent>{},
        N::ServerStatus_GetServerStatusEvent::Type::GET_SERVER_STATUS);
  check(std::type_identity<N::AppConfig_GetAppConfigEvent>{},
        N::AppConfig_GetAppConfigEvent::Type::GET_APP_CONFIG);
  // One delivery for each of the 15 REST hubs. The settings and container hubs, which make
  // seventeen, have other carriers; here just their numbers are checked.
  EXPECT_EQ(published, 15);
  // 15 hubs and the carrier component itself: using a hub twice, to add and to publish, made it
  // once.
  EXPECT_EQ(client->components().size(), 16u);
}

}  // namespace
