// The REST client: the shared client state (application UUID, current token, signed-in user,
// session ticket, target servers), the service address, the six services it attaches, and the
// announcement on RestAPIEvent whether it is ready. It lives on the integration host's scene
// object and carries the network hubs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "integration/data/Credentials.h"
#include "integration/events/EventHub.h"

namespace Tovana::Network {

class Token;
class AppConfig;
class ServerStatus;
class AppState;
class Ranking;
class Metric;

class RestAPI final : public engine::Component, public Tovana::Events::HubCarrier {
 public:
  enum class TargetServer : std::int32_t { PRODUCTION = 0, TEST = 1 };

  // Set with the scene object: the target server of the MOBILE platform, copied by Init.
  TargetServer serverMobileEditor = TargetServer::PRODUCTION;
  // Set with the scene object: the application's UUID issued by the broadcaster.
  std::string uuidEditor;
  // The current token (read and written through Token()); a value set with the scene object is
  // the token in force before any service answers.
  std::string tokenEditor;
  // A copy of the signed-in user's name, written by SetCredentials.
  std::string userEditor;

  // The services, none until AddServices runs.
  static inline engine::Ref<Network::Token> tokenService;
  static inline engine::Ref<Network::AppConfig> appConfigService;
  static inline engine::Ref<Network::ServerStatus> serverStatusService;
  static inline engine::Ref<Network::AppState> appStateService;
  static inline engine::Ref<Network::Ranking> rankingService;
  static inline engine::Ref<Network::Metric> metricService;

  // Starts the client: validates the UUID, attaches the services and publishes INIT (OK), or
  // logs "UUID is not valid!" and publishes INIT with ERROR. Called once by the host.
  void Init();
  // Attaches a new Token, AppConfig, ServerStatus, AppState, Ranking and Metric component to this
  // object, in this order, and points the static references to them.
  void AddServices();

  static TargetServer ServerMobile() { return serverMobile_; }
  static void SetServerMobile(TargetServer s) { serverMobile_ = s; }
  static TargetServer ServerWebGL() { return serverWebGL_; }
  static void SetServerWebGL(TargetServer s) { serverWebGL_ = s; }
  // The host's REST client's uuidEditor ("" before the host has set it).
  static std::string Uuid();
  // The host's REST client's tokenEditor.
  static std::string Token();
  static void SetToken(std::string token);
  static bool UserLogged() { return userLogged_; }
  static void SetUserLogged(bool logged) { userLogged_ = logged; }
  static const Data::Credentials& Credentials() { return credentials_; }
  // Also copies the user name into the host's REST client's userEditor.
  static void SetCredentials(Data::Credentials credentials);
  static std::int32_t SessionTicket() { return sessionTicket_; }
  static void SetSessionTicket(std::int32_t ticket) { sessionTicket_ = ticket; }
  // The address template in force, with "{0}" where a service's path name goes: absolute https
  // addresses on MOBILE, scheme-relative ones on WEBGL, to the production or the test host. ""
  // for a platform or target server outside its enumeration.
  static std::string Url();
  // The template with the path name in place of "{0}".
  static std::string ServiceUrl(std::string_view pathName);

  Tovana::Events::Carrier carrierKind() const override {
    return Tovana::Events::Carrier::RestClient;
  }

  // Back to the state of a fresh start (a new run; tests).
  static void ResetForTests();

  static void Reflect(engine::TypeBuilder<RestAPI>& t);

 private:
  static inline TargetServer serverMobile_ = TargetServer::PRODUCTION;
  static inline TargetServer serverWebGL_ = TargetServer::PRODUCTION;
  static inline bool userLogged_ = false;
  static inline Data::Credentials credentials_;
  static inline std::int32_t sessionTicket_ = 0;
};

}  // namespace Tovana::Network
