// The account menu's controller: the automatic and the manual sign-in, sign-out, registration,
// and the redraws of the menu from its state.
#include "settings/Settings.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Widgets.h"
#include "integration/LocalStorage.h"
#include "integration/Tracker.h"
#include "settings/Interface.h"
#include "settings/RestClientLink.h"

namespace Tovana::Settings {

namespace {

using Network::Data::Credentials;
using Network::Events::RestAPIEvent;
using Network::Events::ServiceStatus;
using Network::Events::Token_CreateTokenEvent;
using Network::Events::Token_GetStatusEvent;
using Network::Events::Token_LoginEvent;
using SettingsType = Events::SettingsEvent::Type;
using SettingsStatus = Events::SettingsEvent::Status;

// Runs sign-in as a chain of token events and redraws the menu from the resulting state. INIT
// starts the automatic attempt and the login button the manual one; both pass through
// CreateTokenHandler and LoginHandler, which branch on loginMethod_. Handlers change statusMenu_,
// statusButtons_ and credentials_ first and call UpdateComponents afterwards, because the redraw
// reads that state and the client's. statusButtons_ doubles as a lock: it starts as DISABLED, and
// the handler that ends an attempt enables it again.
constexpr const char* kLoginRefused =
    "Uživatele se nepodařilo přihlásit.\nZkontroluj přezdívku a heslo.";
constexpr const char* kNetworkError =
    "Uživatele se nepodařilo přihlásit.\nPřipojení k internetu není dostupné.";
constexpr const char* kHttpError = "Uživatele se nepodařilo přihlásit.\nVyskytla se neznámá chyba.";

// The member's name, as the console texts are chosen by it.
std::string StatusName(ServiceStatus s) {
  switch (s) {
    case ServiceStatus::OK:
      return "OK";
    case ServiceStatus::ERROR:
      return "ERROR";
    case ServiceStatus::NETWORK_ERROR:
      return "NETWORK_ERROR";
    case ServiceStatus::HTTP_ERROR:
      return "HTTP_ERROR";
  }
  // Reached only by a value outside the four members. PrintError matches "" to no text and leaves
  // the console as it was.
  return "";
}

// A null reference is skipped, so a redraw carries on when a widget is missing; the setters below
// do the same.
void SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
  if (engine::SceneObject* p = o.get()) p->SetActive(active);
}

template <class W>
void SetColor(const engine::Ref<W>& w, engine::Color c) {
  if (W* p = w.get()) p->SetColor(c);
}

void SetPlaceholderColor(const engine::Ref<engine::InputField>& field, engine::Color c) {
  if (engine::InputField* f = field.get())
    if (engine::Graphic* g = f->placeholder()) g->SetColor(c);
}

void SetText(const engine::Ref<engine::Text>& t, std::string text) {
  if (engine::Text* p = t.get()) p->SetText(std::move(text));
}

// A missing field reads as empty text, so ValidateFormLogin counts it as not filled in.
std::string TextOf(const engine::Ref<engine::InputField>& field) {
  engine::InputField* f = field.get();
  return f ? f->text() : std::string();
}

RestClientLink restClient;

}  // namespace

SignInClient* Settings::client_ = &restClient;

// The pointer is not owned: an installed client must outlive its use here, or be taken out first
// with a null, which puts restClient back.
void Settings::SetClient(SignInClient* client) { client_ = client ? client : &restClient; }

void Settings::OnCreate() {
  if (engine::Application::platform() == engine::Platform::Web) {
    // The hosting web page handles accounts there.
    engine::World::Current().Destroy(object());
    return;
  }
  // The check comes before everything else, so that a duplicate neither binds Interface to its own
  // object nor subscribes a second set of listeners.
  if (!DetectSingleton()) return;
  Interface::InitComponents(*object());
  InitListeners();
  UpdateComponents();
  // The callback holds a Ref and tests it at each call instead of keeping a bare this, so a load
  // reported after the controller is gone does nothing.
  loadListener_ = engine::World::Current().scenes().AddLoadedListener(
      [self = engine::Ref<Settings>(this)](const engine::SceneInfo& scene,
                                           engine::SceneLoadMode mode) {
        if (Settings* s = self.get()) s->OnLoadCallback(scene, mode);
      });
}

void Settings::OnDestroyed() {
  // loadListener_ is still 0 when OnCreate stopped early, on the web or in a duplicate, and then
  // there is nothing to remove. The world is asked for first because it may no longer exist at
  // this point.
  if (loadListener_ && engine::World::HasCurrent())
    engine::World::Current().scenes().RemoveLoadedListener(loadListener_);
  loadListener_ = 0;
}

bool Settings::DetectSingleton() {
  if (!instance) {
    instance = this;
    engine::World::Current().KeepAcrossLoads(object());
    return true;
  }
  // A second copy, such as one brought by loading the menu's scene again, is destroyed, while the
  // first is kept across loads. A repeated call on the kept controller also returns false but
  // destroys nothing.
  if (instance.get() != this) engine::World::Current().Destroy(object());
  return false;
}

void Settings::InitListeners() {
  RestAPIEvent::AddEventListener(RestAPIEvent::Type::INIT,
                                 RestAPIEvent::Listener::Bind<&Settings::RestApiInitHandler>(this));
  Token_CreateTokenEvent::AddEventListener(
      Token_CreateTokenEvent::Type::CREATE_TOKEN,
      Token_CreateTokenEvent::Listener::Bind<&Settings::CreateTokenHandler>(this));
  Token_GetStatusEvent::AddEventListener(
      Token_GetStatusEvent::Type::GET_STATUS,
      Token_GetStatusEvent::Listener::Bind<&Settings::GetTokenStatusHandler>(this));
  Token_LoginEvent::AddEventListener(
      Token_LoginEvent::Type::LOGIN,
      Token_LoginEvent::Listener::Bind<&Settings::LoginHandler>(this));
}

void Settings::OnLoadCallback(const engine::SceneInfo& scene, engine::SceneLoadMode) {
  // A part of the name is enough, and case counts: a scene called "2 Game" hides the menu, while
  // one with "Home" anywhere in its name shows it.
  if (scene.name.find("Home") != std::string::npos) {
    Show();
  } else {
    Hide();
  }
}

// Only the body's active flag changes here. statusMenu_ keeps its value, so hiding the menu does
// not count as closing it and publishes no event.
void Settings::Show() { SetActive(Interface::Menu::body, true); }
void Settings::Hide() { SetActive(Interface::Menu::body, false); }

void Settings::Publish(SettingsType type, SettingsStatus status) {
  Events::SettingsEvent::Response r;
  r.eventStatus = status;
  Events::SettingsEvent::InvokeEvent(type, r);
}

// ---- automatic and manual sign-in ------------------------------------------------------------

void Settings::RestApiInitHandler(const RestAPIEvent::Response&) {
  // Set before the request goes out, because CreateTokenHandler and LoginHandler choose their
  // branch by it when the answers arrive.
  loginMethod_ = LoginMethod::AUTO;
  // INIT with ERROR leaves the client without a token service: nothing can be asked then.
  if (client_->HasTokenService()) client_->CreateToken(client_->Uuid());
}

void Settings::CreateTokenHandler(const Token_CreateTokenEvent::Response& response) {
  // A failed token request ends either kind of attempt here, so the buttons must be enabled or the
  // menu would stay locked.
  if (response.eventStatus != ServiceStatus::OK) {
    statusButtons_ = StatusButtons::ENABLED;
    UpdateComponents();
    Publish(SettingsType::TOKEN, SettingsStatus::ERROR);
    return;
  }
  Publish(SettingsType::TOKEN, SettingsStatus::OK);
  if (loginMethod_ == LoginMethod::AUTO) {
    Credentials stored = Data::LocalStorage::LoadCredentials();
    // credentials_ is replaced only by a stored pair that validates. Otherwise the automatic
    // attempt ends without a login request, and the child can sign in by hand.
    if (stored.Validate()) {
      credentials_ = stored;
      client_->Login(credentials_, client_->Token());
    } else {
      statusButtons_ = StatusButtons::ENABLED;
      UpdateComponents();
      Publish(SettingsType::LOGIN_AUTO, SettingsStatus::ERROR);
    }
    return;
  }
  // In a manual attempt credentials_ still holds what ButtonLoginHandler copied from the form.
  client_->Login(credentials_, client_->Token());
}

// Continues a manual sign-in that began with a token at hand. OK reuses that token for the login,
// ERROR has a new one created and goes on in CreateTokenHandler, and a network or HTTP failure
// ends the attempt.
void Settings::GetTokenStatusHandler(const Token_GetStatusEvent::Response& response) {
  if (response.eventStatus == ServiceStatus::OK) {
    client_->Login(credentials_, client_->Token());
  } else if (response.eventStatus == ServiceStatus::ERROR) {
    client_->CreateToken(client_->Uuid());
  } else {
    // The message can be empty because PrintError uses it only for ERROR, which the branch above
    // has already taken.
    PrintError(StatusName(response.eventStatus), "");
    statusButtons_ = StatusButtons::ENABLED;
    UpdateComponents();
  }
}

void Settings::LoginHandler(const Token_LoginEvent::Response& response) {
  const bool ok = response.eventStatus == ServiceStatus::OK;
  // An automatic attempt writes nothing to the console; its result shows only in the event and the
  // redraw.
  if (loginMethod_ == LoginMethod::AUTO) {
    if (!ok) Data::LocalStorage::ResetCredentials();
    Publish(SettingsType::LOGIN_AUTO, ok ? SettingsStatus::OK : SettingsStatus::ERROR);
    statusButtons_ = StatusButtons::ENABLED;
    UpdateComponents();
    return;
  }
  if (ok) {
    // Saved only after the service has accepted the pair, so that the next automatic attempt can
    // load it.
    Data::LocalStorage::SaveCredentials(credentials_);
    Publish(SettingsType::LOGIN_MANUAL, SettingsStatus::OK);
    // Enabled before CloseLoginForm, whose redraw colours the menu button by this state. That call
    // also redraws, so this branch needs no UpdateComponents of its own.
    statusButtons_ = StatusButtons::ENABLED;
    CloseLoginForm();
    return;
  }
  // The text outlives the redraw below, since UpdateConsole clears it only while the menu is
  // closed.
  PrintError(StatusName(response.eventStatus), kLoginRefused);
  Publish(SettingsType::LOGIN_MANUAL, SettingsStatus::ERROR);
  statusButtons_ = StatusButtons::ENABLED;
  UpdateComponents();
}

// Only ERROR shows the caller's message; the network and HTTP failures have fixed texts, and
// another name leaves the console unchanged.
void Settings::PrintError(const std::string& error, const std::string& message) {
  if (error == "ERROR") {
    SetText(Interface::Console::textField, message);
  } else if (error == "NETWORK_ERROR") {
    SetText(Interface::Console::textField, kNetworkError);
  } else if (error == "HTTP_ERROR") {
    SetText(Interface::Console::textField, kHttpError);
  }
}

// Both fields are visited even if the first is empty, so that each placeholder gets its colour.
// With no user but a password, the user field turns to the warning colour, the password field
// returns to the default, and the result is false.
bool Settings::ValidateFormLogin() {
  bool valid = true;
  for (const auto* field :
       {&Interface::FormLogin::inputFieldUser, &Interface::FormLogin::inputFieldPassword}) {
    const bool empty = TextOf(*field).empty();
    SetPlaceholderColor(
        *field, empty ? colors.formInputPlaceholderWarning : colors.formInputPlaceholderDefault);
    if (empty) valid = false;
  }
  return valid;
}

void Settings::ResetPlaceholders() {
  SetPlaceholderColor(Interface::FormLogin::inputFieldUser, colors.formInputPlaceholderDefault);
  SetPlaceholderColor(Interface::FormLogin::inputFieldPassword, colors.formInputPlaceholderDefault);
}

void Settings::CloseLoginForm() {
  statusMenu_ = StatusMenu::CLOSED;
  ResetPlaceholders();
  UpdateComponents();
  Publish(SettingsType::MENU_CLOSE, SettingsStatus::OK);
  Tracker::Track(Tracker::Action::SETTINGS_CLOSE);
}

// ---- buttons ---------------------------------------------------------------------------------

void Settings::ButtonMenuHandler() {
  // Presses are ignored until the first automatic attempt has ended and while a manual one is
  // running, so the menu can't be closed under a pending answer.
  if (statusButtons_ != StatusButtons::ENABLED) return;
  SettingsType topic;
  Tracker::Action action;
  if (statusMenu_ == StatusMenu::OPENED) {
    statusMenu_ = StatusMenu::CLOSED;
    ResetPlaceholders();
    topic = SettingsType::MENU_CLOSE;
    action = Tracker::Action::SETTINGS_CLOSE;
  } else {
    statusMenu_ = StatusMenu::OPENED;
    SetText(Interface::Console::textField, "");
    topic = SettingsType::MENU_OPEN;
    action = Tracker::Action::SETTINGS_OPEN;
  }
  UpdateComponents();
  Publish(topic, SettingsStatus::OK);
  Tracker::Track(action);
}

void Settings::ButtonLoginHandler() {
  SetText(Interface::Console::textField, "");
  // The lock is tested first: during a running attempt the form is not validated, and
  // credentials_, which the pending login will send, is not overwritten.
  if (statusButtons_ != StatusButtons::ENABLED || !ValidateFormLogin()) {
    UpdateComponents();
    return;
  }
  statusButtons_ = StatusButtons::DISABLED;
  loginMethod_ = LoginMethod::MANUAL;
  // Kept in the member because the login request leaves later, from GetTokenStatusHandler or
  // CreateTokenHandler.
  credentials_ = Credentials{TextOf(Interface::FormLogin::inputFieldUser),
                             TextOf(Interface::FormLogin::inputFieldPassword)};
  const std::string token = client_->Token();
  // Without a token there is no status to ask for, so a new one is created; an existing token is
  // checked before it is used.
  if (token.empty()) {
    client_->CreateToken(client_->Uuid());
  } else {
    client_->GetStatus(token);
  }
  Tracker::Track(Tracker::Action::SETTINGS_LOGIN);
}

void Settings::ButtonLogoutHandler() {
  SetText(Interface::Console::textField, "");
  // The client's state is cleared before UpdateComponents, which reads UserLogged to pick the form
  // and the avatar. The stored pair is reset too, as the next INIT would load it.
  client_->SetUserLogged(false);
  client_->SetCredentials(Credentials{});
  Data::LocalStorage::ResetCredentials();
  UpdateComponents();
  Publish(SettingsType::LOGOUT, SettingsStatus::OK);
  Tracker::Track(Tracker::Action::SETTINGS_LOGOUT);
}

std::string Settings::vilmoUrl() const {
  if (!vilmoUrl_.empty()) return vilmoUrl_;
  return client_->RegistrationUrl();
}

void Settings::ButtonRegisterHandler() {
  std::string error;
  // The opener takes only absolute http and https addresses; anything else is refused there.
  if (!engine::Engine::Current().services().browser().Open(vilmoUrl(), &error))
    engine::Log::Warning("The portal's registration page could not be opened: " + error);
  Tracker::Track(Tracker::Action::SETTINGS_REGISTER);
}

// ---- keyboard --------------------------------------------------------------------------------

void Settings::OnFrame() {
  engine::InputField* user = Interface::FormLogin::inputFieldUser.get();
  engine::InputField* password = Interface::FormLogin::inputFieldPassword.get();
  engine::SceneObject* form = Interface::FormLogin::body.get();
  // Keys count only while the login form is visible. Forgetting typingIn_ keeps a later Enter from
  // being credited to a field of an earlier opening.
  if (!user || !password || !form || !form->activeInHierarchy()) {
    typingIn_.reset();
    return;
  }
  engine::InputField* focused = engine::InputField::Focused();
  engine::Component* last = typingIn_.get();
  if (engine::Input::GetKeyDown(engine::Key::Tab)) {
    // With no focus the last field is the starting point. From the user field Tab goes to the
    // password; from the password, or from nowhere, it goes to the user field.
    engine::Component* from = focused ? focused : last;
    (from == user ? password : user)->ActivateInputField();
  } else if (engine::Input::GetKeyDown(engine::Key::Return) &&
             (focused == user || focused == password || last == user || last == password)) {
    // Enter takes the button's own path, so the same lock and the same check for empty fields
    // apply.
    ButtonLoginHandler();
  }
  // Read again because the keys above may have moved the focus. Focus elsewhere stores null, so a
  // field is remembered for just one frame after losing it.
  focused = engine::InputField::Focused();
  typingIn_ = (focused == user || focused == password) ? focused : nullptr;
}

// ---- redraws ---------------------------------------------------------------------------------

void Settings::UpdateComponents() {
  UpdateMenu();
  UpdateForms();
  UpdateConsole();
  UpdateBackground();
}

void Settings::UpdateMenu() {
  const bool open = statusMenu_ == StatusMenu::OPENED;
  const engine::Color f = open ? colors.menuForegroundOpened : colors.menuForegroundClosed;
  if (engine::Image* button = Interface::Menu::button.get()) {
    // The disabled colour overrides the open or closed one on the button alone; the avatar and the
    // user's name keep f.
    button->SetColor(statusButtons_ == StatusButtons::DISABLED ? colors.buttonDisabled : f);
    button->SetSprite(open ? sprites.menuClose : sprites.menuOpen);
  }
  SetColor(Interface::Menu::avatar, f);
  SetColor(Interface::Menu::textFieldUser, f);
  const bool signedIn = client_->UserLogged();
  if (engine::Image* avatar = Interface::Menu::avatar.get())
    avatar->SetSprite(signedIn ? sprites.avatarSigned : sprites.avatarUnsigned);
  SetText(Interface::Menu::textFieldUser, signedIn ? client_->Credentials().user : std::string());
}

void Settings::UpdateForms() {
  if (statusMenu_ == StatusMenu::CLOSED) {
    SetActive(Interface::FormLogin::body, false);
    SetActive(Interface::FormLogout::body, false);
    return;
  }
  if (client_->UserLogged()) {
    // The typed name and password are wiped once a user is signed in, so the login form is empty
    // after sign-out. After a manual sign-in this waits until the menu is next opened, because the
    // closed branch above returns first.
    for (const auto* field :
         {&Interface::FormLogin::inputFieldUser, &Interface::FormLogin::inputFieldPassword})
      if (engine::InputField* f = field->get()) f->SetText("");
    SetActive(Interface::FormLogin::body, false);
    SetActive(Interface::FormLogout::body, true);
    SetText(Interface::FormLogout::userTextField, client_->Credentials().user);
  } else {
    SetActive(Interface::FormLogin::body, true);
    SetActive(Interface::FormLogout::body, false);
  }
  SetColor(Interface::FormLogin::buttonTextField,
           statusButtons_ == StatusButtons::ENABLED ? colors.buttonEnabled : colors.buttonDisabled);
}

void Settings::UpdateConsole() {
  const bool open = statusMenu_ == StatusMenu::OPENED;
  SetActive(Interface::Console::body, open);
  // Cleared at each redraw of a closed menu, so an error from one opening is not seen in the next.
  if (!open) SetText(Interface::Console::textField, "");
}

void Settings::UpdateBackground() {
  const bool open = statusMenu_ == StatusMenu::OPENED;
  SetActive(Interface::Background::body, open);
  if (open) SetColor(Interface::Background::area, colors.menuBackground);
}

void Settings::Reflect(engine::TypeBuilder<Settings>& t) {
  t.Field("sprites", &Settings::sprites)
      .Field("colors", &Settings::colors)
      .Field("vilmoUrl", &Settings::vilmoUrl_)
      .Op("ButtonMenuHandler", &Settings::ButtonMenuHandler)
      .Op("ButtonLoginHandler", &Settings::ButtonLoginHandler)
      .Op("ButtonLogoutHandler", &Settings::ButtonLogoutHandler)
      .Op("ButtonRegisterHandler", &Settings::ButtonRegisterHandler)
      .Order(kExecutionOrder);
}

}  // namespace Tovana::Settings
