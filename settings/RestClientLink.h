// The account menu's way to the real REST client: its shared sign-in state, its token service,
// and the deployment's registration page. The controller uses it unless a test installs another.
#pragma once

#include "settings/SignInClient.h"

namespace Tovana::Settings {

class RestClientLink final : public SignInClient {
 public:
  std::string Token() const override;
  std::string Uuid() const override;
  bool UserLogged() const override;
  void SetUserLogged(bool logged) override;
  Network::Data::Credentials Credentials() const override;
  void SetCredentials(Network::Data::Credentials credentials) override;
  std::string RegistrationUrl() const override;
  bool HasTokenService() const override;
  void CreateToken(std::string uuid) override;
  void GetStatus(std::string token) override;
  void Login(Network::Data::Credentials credentials, std::string token) override;
};

}  // namespace Tovana::Settings
