// The REST client's state and token service as the account menu reads and drives them.
#include "settings/RestClientLink.h"

#include "network/Deployment.h"
#include "network/RestAPI.h"
#include "network/Token.h"

namespace Tovana::Settings {

using Network::RestAPI;

// Forwards the account menu's calls to the static state of RestAPI and to its token service. The
// object keeps no data of its own, so what is set through one call is read back from the shared
// client. The three token requests return nothing, and their answers come later on the token hubs.
std::string RestClientLink::Token() const { return RestAPI::Token(); }
std::string RestClientLink::Uuid() const { return RestAPI::Uuid(); }
bool RestClientLink::UserLogged() const { return RestAPI::UserLogged(); }
void RestClientLink::SetUserLogged(bool logged) { RestAPI::SetUserLogged(logged); }
Network::Data::Credentials RestClientLink::Credentials() const { return RestAPI::Credentials(); }
void RestClientLink::SetCredentials(Network::Data::Credentials c) {
  RestAPI::SetCredentials(std::move(c));
}
std::string RestClientLink::RegistrationUrl() const {
  return Network::Deployment::Current().registrationUrl;
}
bool RestClientLink::HasTokenService() const { return static_cast<bool>(RestAPI::tokenService); }

void RestClientLink::CreateToken(std::string uuid) {
  // Without a token service the request is dropped, so a caller that depends on an answer asks
  // HasTokenService first, as RestApiInitHandler does.
  if (Network::Token* t = RestAPI::tokenService.get()) t->CreateToken(std::move(uuid));
}
void RestClientLink::GetStatus(std::string token) {
  if (Network::Token* t = RestAPI::tokenService.get()) t->GetStatus(std::move(token));
}
void RestClientLink::Login(Network::Data::Credentials credentials, std::string token) {
  if (Network::Token* t = RestAPI::tokenService.get())
    t->Login(std::move(credentials), std::move(token));
}

}  // namespace Tovana::Settings
