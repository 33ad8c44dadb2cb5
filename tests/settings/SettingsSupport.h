// Helpers of the account menu's tests: the real program's scenes headless with a stand-in of the
// integration host and REST client in the home scene, which carries the network hubs, publishes
// INIT as the host does when it starts, records the token service's requests and answers them
// on the hubs as the token service would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Services.h"
#include "engine/ui/Widgets.h"
#include "flow/Home.h"
#include "integration/events/SettingsEvent.h"
#include "integration/events/TokenEvents.h"
#include "settings/Interface.h"
#include "settings/ParentsGate.h"
#include "settings/Settings.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempContent.h"

namespace settingstest {

using Cred = Tovana::Network::Data::Credentials;
using Tovana::Network::Events::ServiceStatus;
using Tovana::Settings::Interface;
using Tovana::Settings::Settings;
using SType = Tovana::Settings::Events::SettingsEvent::Type;
using SStatus = Tovana::Settings::Events::SettingsEvent::Status;

// The host's and the REST client's stand-in: kept across loads like the host, and starting at the
// host's place in the execution order, where it publishes INIT.
class FakeHost final : public engine::Component, public Tovana::Events::HubCarrier {
 public:
  static constexpr int kHostExecutionOrder = 1000;
  static inline engine::Ref<FakeHost> instance;
  static inline bool publishInit = true;
  // What the controller saw subscribed when INIT went out.
  static inline int initListenersAtPublish = -1;

  void OnCreate() override {
    if (instance) {
      if (instance.get() != this) engine::World::Current().Destroy(object());
      return;
    }
    instance = this;
    engine::World::Current().KeepAcrossLoads(object());
    if (!publishInit) return;
    using Tovana::Network::Events::RestAPIEvent;
    initListenersAtPublish = RestAPIEvent::ListenerCount(RestAPIEvent::Type::INIT);
    RestAPIEvent::InvokeEvent(RestAPIEvent::Type::INIT, {});
  }
  Tovana::Events::Carrier carrierKind() const override {
    return Tovana::Events::Carrier::RestClient;
  }
  static void Reflect(engine::TypeBuilder<FakeHost>& t) { t.Order(kHostExecutionOrder); }
};

// The REST client's sign-in state and the token service: requests are recorded, answers are
// published when the test says so, with the token service's changes of the shared state.
class FakeClient final : public Tovana::Settings::SignInClient {
 public:
  std::vector<std::string>
      requests;  // "CreateToken <uuid>", "GetStatus <token>", "Login <user> <token>"
  Cred lastLogin;
  std::string token;
  bool logged = false;
  Cred signedIn;
  bool hasService = true;

  std::string Token() const override { return token; }
  std::string Uuid() const override { return "c0ffee00-1234-4abc-8def-00000000beef"; }
  bool UserLogged() const override { return logged; }
  void SetUserLogged(bool l) override { logged = l; }
  Cred Credentials() const override { return signedIn; }
  void SetCredentials(Cred c) override { signedIn = std::move(c); }
  bool HasTokenService() const override { return hasService; }
  std::string RegistrationUrl() const override { return "https://127.0.0.1:8443/register"; }
  void CreateToken(std::string uuid) override { requests.push_back("CreateToken " + uuid); }
  void GetStatus(std::string t) override { requests.push_back("GetStatus " + t); }
  void Login(Cred c, std::string t) override {
    requests.push_back("Login " + c.user + " " + t);
    lastLogin = std::move(c);
  }

  void AnswerCreateToken(ServiceStatus s, const std::string& newToken = "tok-1") {
    using E = Tovana::Network::Events::Token_CreateTokenEvent;
    E::Response r;
    r.eventStatus = s;
    if (s == ServiceStatus::OK) {
      token = newToken;
      r.token = newToken;
    } else if (s == ServiceStatus::ERROR) {
      token.clear();
    }
    E::InvokeEvent(E::Type::CREATE_TOKEN, r);
  }
  void AnswerGetStatus(ServiceStatus s) {
    using E = Tovana::Network::Events::Token_GetStatusEvent;
    if (s == ServiceStatus::ERROR) token.clear();  // "dead"
    E::Response r;
    r.eventStatus = s;
    E::InvokeEvent(E::Type::GET_STATUS, r);
  }
  void AnswerLogin(ServiceStatus s) {
    using E = Tovana::Network::Events::Token_LoginEvent;
    if (s == ServiceStatus::OK) {
      logged = true;
      signedIn = lastLogin;
    } else {
      logged = false;
      signedIn = {};
    }
    E::Response r;
    r.eventStatus = s;
    E::InvokeEvent(E::Type::LOGIN, r);
  }
};

class RecordingBrowser final : public engine::BrowserOpener {
 public:
  std::vector<std::string>* opened;
  explicit RecordingBrowser(std::vector<std::string>* o) : opened(o) {}

 protected:
  bool OpenChecked(const std::string& url, std::string*) override {
    opened->push_back(url);
    return true;
  }
};

// The content pack of this build (linked) with `host` in the home scene in place of the
// program's own integration host: first in the scene's objects, or last.
inline void MakeContentWithHost(const testsupport::TempContent& dir, const nlohmann::json& host,
                                bool first) {
  namespace fs = std::filesystem;
  const fs::path pack = testsupport::ContentDir();
  for (const auto& entry : fs::directory_iterator(pack)) {
    if (entry.path().filename() == "scenes") continue;
    fs::create_directory_symlink(fs::absolute(entry.path()),
                                 fs::path(dir.dir()) / entry.path().filename());
  }
  for (const auto& scene : fs::directory_iterator(pack / "scenes")) {
    std::ifstream in(scene.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (scene.path().filename() == "1 Home.json") {
      auto j = nlohmann::json::parse(text);
      auto& objects = j["objects"];
      for (auto it = objects.begin(); it != objects.end();) {
        const nlohmann::json components = it->value("components", nlohmann::json::array());
        const bool isHost =
            std::any_of(components.begin(), components.end(),
                        [](const nlohmann::json& c) { return c.value("type", "") == "Vilmo"; });
        it = isHost ? objects.erase(it) : it + 1;
      }
      objects.insert(first ? objects.begin() : objects.end(), host);
      text = j.dump();
    }
    dir.Write("scenes/" + scene.path().filename().string(), text);
  }
}

// The host's stand-in put first into the home scene, so that only the execution order can make
// the menu subscribe before INIT.
inline void MakeContent(const testsupport::TempContent& dir) {
  MakeContentWithHost(dir, {{"name", "FakeHost"}, {"components", {{{"type", "FakeHost"}}}}}, true);
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!contentMade_) MakeContent(content_);
    contentMade_ = true;
    FakeHost::publishInit = true;
    FakeHost::initListenersAtPublish = -1;
    Settings::SetClient(&client);
    h_ = std::make_unique<testsupport::GameHarness>(1, content_.dir());
    engine::RegisterComponent<FakeHost>("FakeHost");
    auto analytics = std::make_unique<engine::RecordingAnalytics>();
    analytics_ = analytics.get();
    services().SetAnalytics(std::move(analytics));
    services().SetBrowser(std::make_unique<RecordingBrowser>(&opened));
  }
  void TearDown() override {
    h_.reset();
    Settings::SetClient(nullptr);
  }

  engine::Services& services() { return h_->engine().services(); }
  testsupport::GameHarness& h() { return *h_; }

  // From the program's start through the jingle to the home menu at rest, with INIT published
  // and the controller's outcomes recorded from then on.
  void StartToHome() {
    h_->Start();
    h_->Seconds(0.3f);
    h_->input().Tap({10, 10});
    ASSERT_TRUE(h_->Until([&] { return h_->Scene() == "1 Home"; }, 2));
    h_->Seconds(1.5f);
    ASSERT_TRUE(Settings::instance);
    // The host's "HomeOpen" of the arrival is not the menu's.
    analytics_->Clear();
    for (SType t : {SType::MENU_OPEN, SType::MENU_CLOSE, SType::TOKEN, SType::LOGIN_AUTO,
                    SType::LOGIN_MANUAL, SType::LOGOUT})
      Tovana::Settings::Events::SettingsEvent::AddEventListener(
          t, {&published, [this, t](const Tovana::Settings::Events::SettingsEvent::Response& r) {
                published.emplace_back(t, r.eventStatus);
              }});
  }
  // The automatic sign-in ended without stored credentials: the buttons act.
  void StartSignedOut() {
    StartToHome();
    client.AnswerCreateToken(ServiceStatus::OK);
    published.clear();
    client.requests.clear();
  }

  void Tap(const engine::Component* c) {
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->object()->activeInHierarchy()) << c->object()->name();
    h_->TapAt(c->transform());
    h_->Frames(2);
  }
  void TapMenu() { Tap(Interface::Menu::button.get()); }
  engine::Button* ButtonNamed(engine::SceneObject* under, const std::string& name) {
    for (engine::Button* b : under->GetComponentsInChildren<engine::Button>(true))
      if (b->object()->name() == name) return b;
    return nullptr;
  }
  engine::SceneObject* Menu() { return Settings::instance->object(); }
  // Types into a field as a person does: a tap to focus it, then the keys.
  void TypeInto(engine::InputField* f, const std::string& text) {
    Tap(f);
    h_->input().Type(text);
    h_->Frames(1);
  }
  void FillLogin(const std::string& user, const std::string& password) {
    TypeInto(Interface::FormLogin::inputFieldUser.get(), user);
    TypeInto(Interface::FormLogin::inputFieldPassword.get(), password);
  }
  void TapLogin() { Tap(ButtonNamed(Menu(), "LoginButton")); }

  std::vector<std::string> Actions() const {
    std::vector<std::string> out;
    for (const auto& e : analytics_->events()) out.push_back(e.name);
    return out;
  }
  std::string Console() const { return Interface::Console::textField->text(); }
  bool Shown(const engine::Ref<engine::SceneObject>& o) const {
    return o && o->activeInHierarchy();
  }
  engine::PreferenceStore& Prefs() { return services().preferences(); }
  std::string StoredPassword() {
    auto l = services().credentials().Load("password");
    return l.found() ? l.secret : "";
  }

  engine::LogCapture log;
  testsupport::TempContent content_;
  bool contentMade_ = false;
  FakeClient client;
  std::vector<std::pair<SType, SStatus>> published;
  std::vector<std::string> opened;
  engine::RecordingAnalytics* analytics_ = nullptr;
  std::unique_ptr<testsupport::GameHarness> h_;
};

}  // namespace settingstest
