// The account menu's view of the REST client: its shared sign-in state and the token service's
// requests, straight through to RestAPI (a request while there is no token service does
// nothing; the menu asks HasTokenService first).
#pragma once

#include <string>
#include <utility>

#include "network/RestAPI.h"
#include "network/Token.h"
#include "settings/SignInClient.h"

class RestSignInClient final : public Tovana::Settings::SignInClient {
 public:
  using RestAPI = Tovana::Network::RestAPI;

  std::string Token() const override { return RestAPI::Token(); }
  std::string Uuid() const override { return RestAPI::Uuid(); }
  bool UserLogged() const override { return RestAPI::UserLogged(); }
  void SetUserLogged(bool logged) override { RestAPI::SetUserLogged(logged); }
  Tovana::Network::Data::Credentials Credentials() const override { return RestAPI::Credentials(); }
  void SetCredentials(Tovana::Network::Data::Credentials c) override {
    RestAPI::SetCredentials(std::move(c));
  }
  bool HasTokenService() const override { return RestAPI::tokenService.get() != nullptr; }
  void CreateToken(std::string uuid) override {
    if (auto* t = RestAPI::tokenService.get()) t->CreateToken(std::move(uuid));
  }
  void GetStatus(std::string token) override {
    if (auto* t = RestAPI::tokenService.get()) t->GetStatus(std::move(token));
  }
  void Login(Tovana::Network::Data::Credentials c, std::string token) override {
    if (auto* t = RestAPI::tokenService.get()) t->Login(std::move(c), std::move(token));
  }
};
