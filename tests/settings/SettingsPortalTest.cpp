// The account menu end to end: the real program's scenes with the integration host in the home
// scene, the real REST client and libcurl against the local portal over verified TLS, driven by
// taps and typed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Deployment.hpp"
#include "HttpsClient.hpp"
#include "PortalProcess.hpp"
#include "engine/backend/desktop/CurlHttpClient.h"
#include "integration/LocalStorage.h"
#include "integration/Register.h"
#include "integration/Vilmo.h"
#include "network/Deployment.h"
#include "network/RestAPI.h"
#include "network/Token.h"
#include "tests/network/NetworkHarness.h"
#include "tests/settings/SettingsSupport.h"

namespace settingstest {
namespace {

using Tovana::Data::LocalStorage;
using Tovana::Network::RestAPI;

constexpr const char* kPassword = "tajne-heslo-7";

class SettingsPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    portal_ = devportal::testing::PortalProcess::start({}, error);
    ASSERT_TRUE(portal_) << error;
    ASSERT_TRUE(portal_->addUser("demo", kPassword));
    control_ = std::make_unique<devportal::testing::HttpsClient>(portal_->url(), portal_->caFile());
    MakeContentWithHost(content_, nlohmann::json::parse(nettest::HomeSceneJson({}))["objects"][0],
                        false);
  }
  void TearDown() override {
    h_.reset();
    Tovana::Vilmo::ResetForTests();
    RestAPI::ResetForTests();
    Tovana::Network::Deployment::Install({});
  }

  // A new run of the program: a fresh engine over the same stores, through the jingle to the
  // home menu, where the host publishes INIT.
  void StartProgram() {
    h_.reset();
    Tovana::Vilmo::ResetForTests();
    RestAPI::ResetForTests();
    Tovana::Network::Deployment d;
    d.productionHost = d.testHost = portal_->url().substr(std::string("https://").size());
    d.registrationUrl = portal_->url() + "/register";
    d.metricSigningConstant = devportal::kDefaultSigningConstant;
    Tovana::Network::Deployment::Install(d);
    h_ = std::make_unique<testsupport::GameHarness>(1, content_.dir());
    RegisterIntegrationTypes();
    engine::desktop::CurlHttpOptions o;
    o.extraCaFile = portal_->caFile();
    auto http = std::make_unique<engine::desktop::CurlHttpClient>(o);
    http->WaitForTrust();
    services().SetHttpClient(std::move(http));
    auto prefs = std::make_unique<engine::MemoryPreferenceStore>();
    for (const auto& [key, value] : prefs_) prefs->Set(key, value);
    services().SetPreferences(std::move(prefs));
    services().SetCredentials(std::make_unique<KeptSecrets>(&secrets_));
    h_->Start();
    h_->Seconds(0.3f);
    h_->input().Tap({10, 10});
    ASSERT_TRUE(Until([&] { return h_->Scene() == "1 Home"; }));
    ASSERT_TRUE(Settings::instance);
  }

  engine::Services& services() { return h_->engine().services(); }
  // Steps frames a millisecond apart (answers come over real sockets) until `done` holds.
  bool Until(const std::function<bool()>& done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h_->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool Enabled() { return Settings::instance->statusButtons() == Settings::StatusButtons::ENABLED; }
  void Fault(const nlohmann::ordered_json& description) {
    ASSERT_EQ(control_->post("/control/faults", description.dump()).status, 200);
  }
  void Tap(const engine::Component* c) {
    ASSERT_NE(c, nullptr);
    h_->TapAt(c->transform());
    h_->Frames(2);
  }
  engine::Button* ButtonNamed(const std::string& name) {
    for (auto* b : Settings::instance->object()->GetComponentsInChildren<engine::Button>(true))
      if (b->object()->name() == name) return b;
    return nullptr;
  }
  void SignInByHand(const std::string& user, const std::string& password) {
    if (Settings::instance->statusMenu() == Settings::StatusMenu::CLOSED)
      Tap(Interface::Menu::button.get());
    Tap(Interface::FormLogin::inputFieldUser.get());
    h_->input().Type(user);
    h_->input().PressKey(engine::Key::Tab);
    h_->Frames(2);
    h_->input().Type(password);
    h_->Frames(1);
    Tap(ButtonNamed("LoginButton"));
  }
  std::string StoredPassword() { return secrets_.count("password") ? secrets_["password"] : ""; }

  // A protected store whose secrets outlive one run, as the system's key store does.
  class KeptSecrets final : public engine::CredentialStore {
   public:
    explicit KeptSecrets(engine::PreferenceMap* kept) : kept_(kept) {}
    bool Store(std::string_view key, std::string_view secret, std::string*) override {
      (*kept_)[std::string(key)] = std::string(secret);
      return true;
    }
    engine::SecretLookup Load(std::string_view key) override {
      auto it = kept_->find(key);
      if (it == kept_->end()) return {};
      return {engine::SecretLookup::Status::Found, it->second, ""};
    }
    bool Erase(std::string_view key, std::string*) override {
      kept_->erase(std::string(key));
      return true;
    }

   private:
    engine::PreferenceMap* kept_;
  };

  std::unique_ptr<devportal::testing::PortalProcess> portal_;
  std::unique_ptr<devportal::testing::HttpsClient> control_;
  testsupport::TempContent content_;
  engine::PreferenceMap prefs_;
  engine::PreferenceMap secrets_;
  std::unique_ptr<testsupport::GameHarness> h_;
};

TEST_F(SettingsPortalTest, SignsInByHandThenAutomaticallyAtTheNextStart) {
  StartProgram();
  // Nothing stored: a token, no sign-in, the buttons act.
  ASSERT_TRUE(Until([&] { return Enabled(); }));
  EXPECT_FALSE(RestAPI::Token().empty());
  EXPECT_FALSE(RestAPI::UserLogged());
  EXPECT_EQ(Interface::Menu::avatar->sprite(), Settings::instance->sprites.avatarUnsigned);

  SignInByHand("demo", kPassword);
  ASSERT_TRUE(Until([&] { return RestAPI::UserLogged() && Enabled(); }));
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
  EXPECT_EQ(Interface::Menu::textFieldUser->text(), "demo");
  EXPECT_EQ(services().preferences().Get("user").value_or(""), "demo");
  EXPECT_FALSE(services().preferences().Get("password").has_value() &&
               !services().preferences().Get("password")->empty());
  EXPECT_EQ(StoredPassword(), kPassword);
  // The stores outlive the run; the next start signs the child in by itself.
  if (auto* p = dynamic_cast<engine::MemoryPreferenceStore*>(&services().preferences()))
    prefs_ = p->values();
  StartProgram();
  ASSERT_TRUE(Until([&] { return Enabled(); }));
  EXPECT_TRUE(RestAPI::UserLogged());
  EXPECT_EQ(Interface::Menu::textFieldUser->text(), "demo");
  EXPECT_EQ(Interface::Menu::avatar->sprite(), Settings::instance->sprites.avatarSigned);
}

TEST_F(SettingsPortalTest, StoredCredentialsThatFailAreForgotten) {
  struct Case {
    const char* name;
    const char* password;
    nlohmann::ordered_json fault;  // null: none
  };
  const std::vector<Case> cases = {
      {"refused by the portal", "spatne", nullptr},
      {"network error at the login",
       kPassword,
       {{"operation", "login"}, {"kind", "reset"}, {"count", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs_ = {{"user", "demo"}};
    secrets_ = {{"password", c.password}};
    if (!c.fault.is_null()) Fault(c.fault);
    StartProgram();
    ASSERT_TRUE(Until([&] { return Enabled(); }));
    EXPECT_FALSE(RestAPI::UserLogged());
    EXPECT_FALSE(LocalStorage::LoadCredentials().Validate());
    EXPECT_EQ(StoredPassword(), "");
    control_->request("DELETE", "/control/faults");
  }
}

TEST_F(SettingsPortalTest, ManualSignInOutcomes) {
  StartProgram();
  ASSERT_TRUE(Until([&] { return Enabled(); }));

  // A wrong password: the portal refuses, the console says to check the nickname and password.
  SignInByHand("demo", "spatne");
  ASSERT_TRUE(Until([&] { return Enabled(); }));
  EXPECT_EQ(Interface::Console::textField->text(),
            "Uživatele se nepodařilo přihlásit.\nZkontroluj přezdívku a heslo.");

  // The portal unreachable while the token's status is asked: the network text.
  Fault({{"operation", "getStatus"}, {"kind", "reset"}, {"count", 2}});
  Interface::FormLogin::inputFieldUser->SetText("");
  Interface::FormLogin::inputFieldPassword->SetText("");
  SignInByHand("demo", kPassword);
  ASSERT_TRUE(Until([&] { return Enabled(); }));
  EXPECT_EQ(Interface::Console::textField->text(),
            "Uživatele se nepodařilo přihlásit.\nPřipojení k internetu není dostupné.");
  EXPECT_FALSE(RestAPI::UserLogged());

  // A dead token: its status says so, a new one is made, and the sign-in goes through.
  const std::string old = RestAPI::Token();
  RestAPI::tokenService->KillToken(old);
  ASSERT_TRUE(Until([&] { return services().http().inFlight() == 0; }));
  Tap(ButtonNamed("LoginButton"));
  ASSERT_TRUE(Until([&] { return RestAPI::UserLogged() && Enabled(); }));
  EXPECT_NE(RestAPI::Token(), old);
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);

  // Signing out keeps the token and forgets what was stored.
  Tap(Interface::Menu::button.get());
  Tap(ButtonNamed("LogoutButton"));
  EXPECT_FALSE(RestAPI::UserLogged());
  EXPECT_EQ(StoredPassword(), "");
  EXPECT_FALSE(RestAPI::Token().empty());
}

}  // namespace
}  // namespace settingstest
