// What the account menu needs of the REST client: its shared sign-in state (token, application
// UUID, signed-in user) and the token service's three requests, whose answers come later on the
// token hubs. The program installs the REST client's; tests install their own.
#pragma once

#include <string>

#include "integration/data/Credentials.h"

namespace Tovana::Settings {

class SignInClient {
 public:
  virtual ~SignInClient() = default;

  // The current token, empty when there is none.
  virtual std::string Token() const = 0;
  // The application's UUID.
  virtual std::string Uuid() const = 0;
  virtual bool UserLogged() const = 0;
  virtual void SetUserLogged(bool logged) = 0;
  virtual Network::Data::Credentials Credentials() const = 0;
  virtual void SetCredentials(Network::Data::Credentials credentials) = 0;
  // The children's portal's registration page of the deployment in force ("" when it names none).
  virtual std::string RegistrationUrl() const = 0;
  // False while the client has no token service (services off, a rejected UUID).
  virtual bool HasTokenService() const = 0;

  // The token service's requests; each answers on its hub from a later frame.
  virtual void CreateToken(std::string uuid) = 0;
  virtual void GetStatus(std::string token) = 0;
  virtual void Login(Network::Data::Credentials credentials, std::string token) = 0;
};

}  // namespace Tovana::Settings
