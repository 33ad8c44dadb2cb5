// The account menu on the real program's scenes, driven as a person would (taps, typed text,
// keys), with the token service's answers published on its hubs.
#include "engine/core/Reflection.h"
#include "integration/LocalStorage.h"
#include "tests/settings/SettingsSupport.h"

namespace settingstest {
namespace {

using Tovana::Data::LocalStorage;
const Tovana::Settings::Colors kColors;

// ---- start and the automatic sign-in ------------------------------------------------------

TEST_F(SettingsTest, SubscribesBeforeTheHostPublishesInitOnARealStart) {
  StartToHome();
  EXPECT_EQ(FakeHost::initListenersAtPublish, 1);
  // INIT started the automatic sign-in: a token is asked for with the application's UUID.
  EXPECT_EQ(client.requests, std::vector<std::string>{"CreateToken " + client.Uuid()});
  EXPECT_EQ(Settings::instance->loginMethod(), Settings::LoginMethod::AUTO);
}

TEST_F(SettingsTest, MenuButtonIsGreyAndInertUntilTheAutomaticSignInEnds) {
  StartToHome();
  ASSERT_TRUE(Shown(Interface::Menu::body));
  EXPECT_EQ(Interface::Menu::button->color(), kColors.buttonDisabled);
  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
  EXPECT_TRUE(published.empty());
  client.AnswerCreateToken(ServiceStatus::OK);
  EXPECT_EQ(Interface::Menu::button->color(), kColors.menuForegroundClosed);
}

struct AutoCase {
  const char* name;
  bool stored;
  ServiceStatus tokenAnswer;
  ServiceStatus loginAnswer;  // when a login is asked for
  std::vector<std::pair<SType, SStatus>> events;
  bool signedIn;
  bool storedAfter;
};

TEST_F(SettingsTest, AutomaticSignInOutcomes) {
  const std::vector<AutoCase> cases = {
      {"nothing stored",
       false,
       ServiceStatus::OK,
       ServiceStatus::OK,
       {{SType::TOKEN, SStatus::OK}, {SType::LOGIN_AUTO, SStatus::ERROR}},
       false,
       false},
      {"stored and accepted",
       true,
       ServiceStatus::OK,
       ServiceStatus::OK,
       {{SType::TOKEN, SStatus::OK}, {SType::LOGIN_AUTO, SStatus::OK}},
       true,
       true},
      {"stored and refused",
       true,
       ServiceStatus::OK,
       ServiceStatus::ERROR,
       {{SType::TOKEN, SStatus::OK}, {SType::LOGIN_AUTO, SStatus::ERROR}},
       false,
       false},
      {"login meets a network error",
       true,
       ServiceStatus::OK,
       ServiceStatus::NETWORK_ERROR,
       {{SType::TOKEN, SStatus::OK}, {SType::LOGIN_AUTO, SStatus::ERROR}},
       false,
       false},
      {"login meets an HTTP error",
       true,
       ServiceStatus::OK,
       ServiceStatus::HTTP_ERROR,
       {{SType::TOKEN, SStatus::OK}, {SType::LOGIN_AUTO, SStatus::ERROR}},
       false,
       false},
      {"no token",
       true,
       ServiceStatus::NETWORK_ERROR,
       ServiceStatus::OK,
       {{SType::TOKEN, SStatus::ERROR}},
       false,
       true},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    client = FakeClient{};
    published.clear();
    if (c.stored) LocalStorage::SaveCredentials({"Žofie", "tajné-heslo"});
    StartToHome();
    client.AnswerCreateToken(c.tokenAnswer);
    const bool asksLogin = c.stored && c.tokenAnswer == ServiceStatus::OK;
    ASSERT_EQ(client.requests.size(), asksLogin ? 2u : 1u);
    if (asksLogin) {
      EXPECT_EQ(client.requests[1], "Login Žofie tok-1");
      EXPECT_EQ(client.lastLogin.password, "tajné-heslo");
      EXPECT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::DISABLED);
      client.AnswerLogin(c.loginAnswer);
    }
    EXPECT_EQ(published, c.events);
    EXPECT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::ENABLED);
    EXPECT_EQ(LocalStorage::LoadCredentials().Validate(), c.storedAfter);
    EXPECT_EQ(Interface::Menu::avatar->sprite(), c.signedIn
                                                     ? Settings::instance->sprites.avatarSigned
                                                     : Settings::instance->sprites.avatarUnsigned);
    EXPECT_EQ(Interface::Menu::textFieldUser->text(), c.signedIn ? "Žofie" : "");
    // A failed token creation writes nothing into the console.
    EXPECT_EQ(Console(), "");
  }
}

TEST_F(SettingsTest, InitWithoutATokenServiceRequestsNothingAndKeepsTheButtonsOff) {
  client.hasService = false;
  StartToHome();
  EXPECT_TRUE(client.requests.empty());
  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
}

// ---- the panel and manual sign-in ----------------------------------------------------------

TEST_F(SettingsTest, MenuButtonOpensAndClosesThePanelOverTheHomeMenu) {
  StartSignedOut();
  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::OPENED);
  EXPECT_TRUE(Shown(Interface::Background::body));
  EXPECT_TRUE(Shown(Interface::FormLogin::body));
  EXPECT_FALSE(Shown(Interface::FormLogout::body));
  EXPECT_TRUE(Shown(Interface::Console::body));
  EXPECT_EQ(Interface::Background::area->color(), kColors.menuBackground);
  EXPECT_EQ(Interface::Menu::button->sprite(), Settings::instance->sprites.menuClose);
  EXPECT_EQ(Interface::Menu::avatar->color(), kColors.menuForegroundOpened);

  // The home menu's play button lies under the open panel: a tap there does not reach it.
  Home* home = h().Find<Home>();
  ASSERT_NE(home, nullptr);
  h().TapAt(home->buttonPlay->transform());
  h().Seconds(0.5f);
  EXPECT_EQ(home->state(), Home::State::Main);

  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
  EXPECT_FALSE(Shown(Interface::Background::body));
  EXPECT_FALSE(Shown(Interface::FormLogin::body));
  EXPECT_EQ(published, (std::vector<std::pair<SType, SStatus>>{{SType::MENU_OPEN, SStatus::OK},
                                                               {SType::MENU_CLOSE, SStatus::OK}}));
  EXPECT_EQ(Actions(), (std::vector<std::string>{"SettingsOpen", "SettingsClose"}));
  // Closed again, the home menu takes taps.
  h().TapAt(home->buttonPlay->transform());
  h().Seconds(0.5f);
  EXPECT_EQ(home->state(), Home::State::GameType);
}

TEST_F(SettingsTest, LoginWithAnEmptyFieldMarksItAndSendsNothing) {
  StartSignedOut();
  TapMenu();
  TypeInto(Interface::FormLogin::inputFieldPassword.get(), "heslo");
  TapLogin();
  EXPECT_TRUE(client.requests.empty());
  EXPECT_EQ(Interface::FormLogin::inputFieldUser->placeholder()->color(),
            kColors.formInputPlaceholderWarning);
  EXPECT_EQ(Interface::FormLogin::inputFieldPassword->placeholder()->color(),
            kColors.formInputPlaceholderDefault);
  EXPECT_EQ(Actions(), std::vector<std::string>{"SettingsOpen"});
  // Closing the panel puts the placeholder's colour back.
  TapMenu();
  EXPECT_EQ(Interface::FormLogin::inputFieldUser->placeholder()->color(),
            kColors.formInputPlaceholderDefault);
}

TEST_F(SettingsTest, ManualSignInWithALiveTokenAsksItsStatusThenLogsIn) {
  StartSignedOut();
  TapMenu();
  FillLogin("Žofie", "tajné");
  TapLogin();
  EXPECT_EQ(client.requests, std::vector<std::string>{"GetStatus tok-1"});
  EXPECT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::DISABLED);
  client.AnswerGetStatus(ServiceStatus::OK);
  EXPECT_EQ(client.requests.back(), "Login Žofie tok-1");
  EXPECT_EQ(client.lastLogin.password, "tajné");
  client.AnswerLogin(ServiceStatus::OK);

  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
  EXPECT_EQ(published, (std::vector<std::pair<SType, SStatus>>{{SType::MENU_OPEN, SStatus::OK},
                                                               {SType::LOGIN_MANUAL, SStatus::OK},
                                                               {SType::MENU_CLOSE, SStatus::OK}}));
  EXPECT_EQ(Actions(),
            (std::vector<std::string>{"SettingsOpen", "SettingsLogin", "SettingsClose"}));
  EXPECT_EQ(Interface::Menu::textFieldUser->text(), "Žofie");
  EXPECT_EQ(Interface::Menu::avatar->sprite(), Settings::instance->sprites.avatarSigned);
  // What was stored: the nickname as a preference, the password only in the protected store.
  EXPECT_EQ(Prefs().Get("user").value_or(""), "Žofie");
  EXPECT_NE(Prefs().Get("password").value_or(""), "tajné");
  EXPECT_EQ(StoredPassword(), "tajné");

  // Opened again, the panel shows the logout form with the nickname.
  TapMenu();
  EXPECT_FALSE(Shown(Interface::FormLogin::body));
  EXPECT_TRUE(Shown(Interface::FormLogout::body));
  EXPECT_EQ(Interface::FormLogout::userTextField->text(), "Žofie");
}

TEST_F(SettingsTest, ManualSignInWithADeadTokenMakesANewOne) {
  StartSignedOut();
  TapMenu();
  FillLogin("Ema", "pes");
  TapLogin();
  client.AnswerGetStatus(ServiceStatus::ERROR);
  EXPECT_EQ(client.requests.back(), "CreateToken " + client.Uuid());
  client.AnswerCreateToken(ServiceStatus::OK, "tok-2");
  EXPECT_EQ(client.requests,
            (std::vector<std::string>{"GetStatus tok-1", "CreateToken " + client.Uuid(),
                                      "Login Ema tok-2"}));
  client.AnswerLogin(ServiceStatus::OK);
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
}

TEST_F(SettingsTest, ManualSignInWithoutATokenCreatesOneFirst) {
  StartToHome();
  client.AnswerCreateToken(ServiceStatus::HTTP_ERROR);  // the automatic sign-in got no token
  client.requests.clear();
  TapMenu();
  FillLogin("Ema", "pes");
  TapLogin();
  EXPECT_EQ(client.requests, std::vector<std::string>{"CreateToken " + client.Uuid()});
  client.AnswerCreateToken(ServiceStatus::NETWORK_ERROR);
  // No text, and the login button acts again.
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::ENABLED);
}

struct FailCase {
  const char* name;
  bool atStatus;  // the failure comes with the token's status, else with the login
  ServiceStatus answer;
  const char* console;
};

TEST_F(SettingsTest, FailedManualSignInsSayWhyInTheConsole) {
  const std::vector<FailCase> cases = {
      {"wrong password", false, ServiceStatus::ERROR,
       "Uživatele se nepodařilo přihlásit.\nZkontroluj přezdívku a heslo."},
      {"portal down at login", false, ServiceStatus::NETWORK_ERROR,
       "Uživatele se nepodařilo přihlásit.\nPřipojení k internetu není dostupné."},
      {"server fault at login", false, ServiceStatus::HTTP_ERROR,
       "Uživatele se nepodařilo přihlásit.\nVyskytla se neznámá chyba."},
      {"portal down at the status", true, ServiceStatus::NETWORK_ERROR,
       "Uživatele se nepodařilo přihlásit.\nPřipojení k internetu není dostupné."},
      {"server fault at the status", true, ServiceStatus::HTTP_ERROR,
       "Uživatele se nepodařilo přihlásit.\nVyskytla se neznámá chyba."},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    client = FakeClient{};
    LocalStorage::SaveCredentials({"Dřívější", "staré"});
    StartToHome();
    client.AnswerCreateToken(ServiceStatus::OK);
    client.AnswerLogin(ServiceStatus::OK);
    LocalStorage::SaveCredentials({"Dřívější", "staré"});
    client.logged = false;  // signed out here without touching the stored credentials
    TapMenu();
    FillLogin("Ema", "spatne");
    TapLogin();
    if (c.atStatus) {
      client.AnswerGetStatus(c.answer);
    } else {
      client.AnswerGetStatus(ServiceStatus::OK);
      client.AnswerLogin(c.answer);
    }
    EXPECT_EQ(Console(), c.console);
    EXPECT_TRUE(Shown(Interface::Console::body));
    EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::OPENED);
    EXPECT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::ENABLED);
    EXPECT_EQ(Interface::FormLogin::buttonTextField->color(), kColors.buttonEnabled);
    // The stored credentials stay as they were.
    EXPECT_EQ(LocalStorage::LoadCredentials().user, "Dřívější");
    EXPECT_EQ(StoredPassword(), "staré");
    // The console keeps its text until the panel closes, and is empty when it opens again.
    TapMenu();
    TapMenu();
    EXPECT_EQ(Console(), "");
  }
}

TEST_F(SettingsTest, ButtonsDuringASignIn) {
  StartSignedOut();
  TapMenu();
  FillLogin("Ema", "pes");
  TapLogin();
  ASSERT_EQ(Settings::instance->statusButtons(), Settings::StatusButtons::DISABLED);
  // The menu button does nothing, a second login press sends nothing more but redraws: the
  // menu button and the login button's text show that they do not act.
  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::OPENED);
  TapLogin();
  EXPECT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(Interface::Menu::button->color(), kColors.buttonDisabled);
  EXPECT_EQ(Interface::Menu::button->sprite(), Settings::instance->sprites.menuClose);
  EXPECT_EQ(Interface::FormLogin::buttonTextField->color(), kColors.buttonDisabled);
  // The registration button (through its gate) and the logout button still act.
  auto* gate = Menu()->GetComponentInChildren<Tovana::Settings::ParentsGate>(true);
  Tap(ButtonNamed(Menu(), "RegisterButton"));
  ASSERT_TRUE(gate->isOpen());
  const int answer = gate->expected();
  Tap(ButtonNamed(Menu(), "Key" + std::to_string(answer / 10)));
  Tap(ButtonNamed(Menu(), "Key" + std::to_string(answer % 10)));
  EXPECT_EQ(opened.size(), 1u);
  Settings::instance->ButtonLogoutHandler();
  EXPECT_EQ(published.back(), (std::pair{SType::LOGOUT, SStatus::OK}));
}

// ---- typing ---------------------------------------------------------------------------------

TEST_F(SettingsTest, TypingTabEnterBackspaceAndAMaskedPassword) {
  StartSignedOut();
  TapMenu();
  engine::InputField* user = Interface::FormLogin::inputFieldUser.get();
  engine::InputField* password = Interface::FormLogin::inputFieldPassword.get();
  TypeInto(user, "Čeňkovaa");
  h().input().PressKey(engine::Key::Backspace);
  h().Frames(2);
  EXPECT_EQ(user->text(), "Čeňkova");
  // Tab goes to the password field, Enter signs in.
  h().input().PressKey(engine::Key::Tab);
  h().Frames(2);
  EXPECT_TRUE(password->isFocused());
  h().input().Type("žluťoučký");
  h().Frames(1);
  EXPECT_EQ(password->text(), "žluťoučký");
  EXPECT_EQ(password->textComponent()->text().find("ž"), std::string::npos);
  EXPECT_EQ(password->DisplayText(), "•••••••••");
  h().input().PressKey(engine::Key::Tab);
  h().Frames(2);
  EXPECT_TRUE(user->isFocused());
  h().input().PressKey(engine::Key::Tab);
  h().Frames(2);
  h().input().PressKey(engine::Key::Return);
  h().Frames(2);
  EXPECT_EQ(client.requests, std::vector<std::string>{"GetStatus tok-1"});
  client.AnswerGetStatus(ServiceStatus::OK);
  EXPECT_EQ(client.lastLogin.user, "Čeňkova");
  EXPECT_EQ(client.lastLogin.password, "žluťoučký");
  client.AnswerLogin(ServiceStatus::OK);
  // The password reached no log line.
  EXPECT_EQ(log.CountContaining("žluťoučký"), 0);
}

// ---- logout, scenes ------------------------------------------------------------------------

TEST_F(SettingsTest, LogoutWithThePanelOpenShowsAnEmptyLoginForm) {
  LocalStorage::SaveCredentials({"Ema", "pes"});
  StartToHome();
  client.AnswerCreateToken(ServiceStatus::OK);
  client.AnswerLogin(ServiceStatus::OK);
  published.clear();
  TapMenu();
  ASSERT_TRUE(Shown(Interface::FormLogout::body));
  Tap(ButtonNamed(Menu(), "LogoutButton"));
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::OPENED);
  EXPECT_TRUE(Shown(Interface::FormLogin::body));
  EXPECT_FALSE(Shown(Interface::FormLogout::body));
  EXPECT_EQ(Interface::FormLogin::inputFieldUser->text(), "");
  EXPECT_EQ(Interface::FormLogin::inputFieldPassword->text(), "");
  EXPECT_FALSE(client.logged);
  EXPECT_EQ(client.signedIn.user, "");
  EXPECT_FALSE(LocalStorage::LoadCredentials().Validate());
  EXPECT_EQ(StoredPassword(), "");
  EXPECT_EQ(Interface::Menu::textFieldUser->text(), "");
  EXPECT_EQ(published.back(), (std::pair{SType::LOGOUT, SStatus::OK}));
  EXPECT_EQ(Actions().back(), "SettingsLogout");
  // The token stays: the next sign-in asks for its status first.
  FillLogin("Ema", "pes");
  TapLogin();
  EXPECT_EQ(client.requests.back(), "GetStatus tok-1");
}

TEST_F(SettingsTest, MenuBarOnlyInHomeScenesAndAnOpenPanelStaysAsItWas) {
  StartSignedOut();
  TapMenu();
  Settings::instance->ButtonLoginHandler();  // empty fields: marked, and the console emptied
  for (const char* scene : {"2 Game", "3 Final"}) {
    SCOPED_TRACE(scene);
    h().Load(scene);
    h().Frames(2);
    ASSERT_TRUE(Settings::instance);
    EXPECT_FALSE(Shown(Interface::Menu::body));
    EXPECT_TRUE(Shown(Interface::Background::body));
    EXPECT_TRUE(Shown(Interface::FormLogin::body));
  }
  h().Load("1 Home");
  h().Frames(2);
  EXPECT_TRUE(Shown(Interface::Menu::body));
  // One menu, the one made first.
  EXPECT_EQ(h().world().FindAll<Settings>(true).size(), 1u);
  TapMenu();
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::CLOSED);
}

// ---- registration behind the parents' gate ---------------------------------------------------

TEST_F(SettingsTest, RegistrationOpensThePortalOnlyPastTheParentsGate) {
  StartSignedOut();
  TapMenu();
  auto* gate = Menu()->GetComponentInChildren<Tovana::Settings::ParentsGate>(true);
  ASSERT_NE(gate, nullptr);
  auto key = [&](int d) { Tap(ButtonNamed(Menu(), "Key" + std::to_string(d))); };

  // A wrong answer closes the gate and opens nothing.
  Tap(ButtonNamed(Menu(), "RegisterButton"));
  ASSERT_TRUE(gate->isOpen());
  EXPECT_NE(gate->question->text().find(" × "), std::string::npos);
  const int wrong = gate->expected() == 99 ? 98 : gate->expected() + 1;
  key(wrong / 10);
  EXPECT_EQ(gate->answer->text(), std::to_string(wrong / 10));
  key(wrong % 10);
  EXPECT_FALSE(gate->isOpen());
  // Closing does nothing else either.
  Tap(ButtonNamed(Menu(), "RegisterButton"));
  Tap(ButtonNamed(Menu(), "Close"));
  EXPECT_FALSE(gate->isOpen());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Actions(), std::vector<std::string>{"SettingsOpen"});

  // The right answer opens the portal and tracks the registration.
  Tap(ButtonNamed(Menu(), "RegisterButton"));
  const int answer = gate->expected();
  EXPECT_GE(answer, 36);
  key(answer / 10);
  key(answer % 10);
  EXPECT_FALSE(gate->isOpen());
  EXPECT_EQ(opened, std::vector<std::string>{"https://127.0.0.1:8443/register"});
  EXPECT_EQ(Actions().back(), "SettingsRegister");
  EXPECT_EQ(Settings::instance->statusMenu(), Settings::StatusMenu::OPENED);
}

// ---- size of what a finger taps ------------------------------------------------------------

// On a phone held sideways the screen is about 65 mm high and shows the 1000 canvas units of the
// menu's height (wider phones show more to the sides, not more height): 9 mm are 139 units.
TEST_F(SettingsTest, EveryTouchTargetIsAtLeastNineMillimetresOnAPhone) {
  StartSignedOut();
  constexpr float kPhoneHeightMm = 65;
  constexpr float kCanvasHeight = 1000;
  const float minUnits = 9 / kPhoneHeightMm * kCanvasHeight;
  std::vector<engine::Component*> tappable;
  for (auto* b : Menu()->GetComponentsInChildren<engine::Button>(true)) tappable.push_back(b);
  for (auto* f : Menu()->GetComponentsInChildren<engine::InputField>(true)) tappable.push_back(f);
  ASSERT_FALSE(tappable.empty());
  for (engine::Component* c : tappable) {
    auto* rect = c->object()->GetComponent<engine::UIRect>();
    ASSERT_NE(rect, nullptr) << c->object()->name();
    // World units back to canvas units (the menu's canvas is scaled by 0.01).
    const engine::Vec3 scale = c->transform().lossyScale();
    EXPECT_GE(rect->size().x * scale.x / 0.01f, minUnits) << c->object()->name();
    EXPECT_GE(rect->size().y * scale.y / 0.01f, minUnits) << c->object()->name();
  }
}

}  // namespace
}  // namespace settingstest
