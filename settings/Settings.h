// The account menu's controller: signs the child in automatically at start with the credentials
// kept on the device, and in the open menu by hand; signs out; opens the children's portal to
// register (behind the parents' gate). It talks to the token service only through its requests
// and the token hubs, and publishes its outcomes on SettingsEvent, whose carrier it is.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneManager.h"
#include "integration/data/Credentials.h"
#include "integration/events/EventHub.h"
#include "integration/events/RestAPIEvent.h"
#include "integration/events/SettingsEvent.h"
#include "integration/events/TokenEvents.h"
#include "settings/Colors.h"
#include "settings/SignInClient.h"
#include "settings/Sprites.h"

namespace Tovana::Settings {

class Settings final : public engine::Component, public Tovana::Events::HubCarrier {
 public:
  enum class StatusMenu : std::int32_t { CLOSED = 0, OPENED = 1 };
  enum class StatusButtons : std::int32_t { DISABLED = 0, ENABLED = 1 };
  enum class LoginMethod : std::int32_t { AUTO = 0, MANUAL = 1 };

  // Runs before the integration host (whose start publishes INIT), so that the controller has
  // subscribed by then whenever both start in one scene.
  static constexpr int kExecutionOrder = -100;

  // The long-lived controller.
  static inline engine::Ref<Settings> instance;

  Sprites sprites;
  Colors colors;

  // The REST client the controller reads and drives: the program's (RestClientLink) unless
  // another is installed; none puts the program's back.
  static void SetClient(SignInClient* client);

  void Show();
  void Hide();

  void ButtonMenuHandler();
  void ButtonLoginHandler();
  void ButtonLogoutHandler();
  void ButtonRegisterHandler();

  // Read by tests and by the parents' gate.
  StatusMenu statusMenu() const { return statusMenu_; }
  StatusButtons statusButtons() const { return statusButtons_; }
  LoginMethod loginMethod() const { return loginMethod_; }
  // The portal's address the registration button opens: the one set with the menu's template,
  // else the deployment's registration page.
  std::string vilmoUrl() const;

  Tovana::Events::Carrier carrierKind() const override { return Tovana::Events::Carrier::Settings; }

  void OnCreate() override;
  // Tab between the login fields, Enter to sign in.
  void OnFrame() override;
  void OnDestroyed() override;

  static void Reflect(engine::TypeBuilder<Settings>& t);

 private:
  bool DetectSingleton();
  void InitListeners();
  void OnLoadCallback(const engine::SceneInfo& scene, engine::SceneLoadMode sceneMode);

  void RestApiInitHandler(const Network::Events::RestAPIEvent::Response& response);
  void CreateTokenHandler(const Network::Events::Token_CreateTokenEvent::Response& response);
  void GetTokenStatusHandler(const Network::Events::Token_GetStatusEvent::Response& response);
  void LoginHandler(const Network::Events::Token_LoginEvent::Response& response);

  void PrintError(const std::string& error, const std::string& message);
  bool ValidateFormLogin();
  void CloseLoginForm();
  void ResetPlaceholders();
  static void Publish(Events::SettingsEvent::Type type, Events::SettingsEvent::Status status);

  void UpdateComponents();
  void UpdateMenu();
  void UpdateForms();
  void UpdateConsole();
  void UpdateBackground();

  StatusMenu statusMenu_ = StatusMenu::CLOSED;
  StatusButtons statusButtons_ = StatusButtons::DISABLED;
  LoginMethod loginMethod_ = LoginMethod::AUTO;
  // The children's portal's page (a secure address) when the menu's template sets one.
  std::string vilmoUrl_;
  Network::Data::Credentials credentials_;
  int loadListener_ = 0;
  // The login field that had the focus in the last frame: Return ends a field's editing before
  // this controller's frame, so Enter is recognised by the field it was typed into.
  engine::Ref<engine::Component> typingIn_;

  static SignInClient* client_;
};

}  // namespace Tovana::Settings
