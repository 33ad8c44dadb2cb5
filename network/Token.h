// The token service: a new token for the application, a token's status, ending a token, and
// signing a child in under a token. Outcomes go to the Token_* hubs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "integration/data/Credentials.h"
#include "network/Envelope.h"
#include "network/Service.h"

namespace Tovana::Network {

class Token_CreateToken final {
 public:
  static constexpr std::string_view kTargetURI = "createToken";
  struct RequestData {
    std::string appUuid;
    bool posterEnabled = false;
    bool closeButtonEnabled = false;
    bool controllerEnabled = false;
    OrderedJson ToJson() const;
  };
  struct ResponseFlashvars {
    std::optional<std::string> token;
    std::optional<std::string> sessionCreated;
  };
  struct ResponseData {
    ResponseFlashvars flashvars;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string uuid);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Token_GetStatus final {
 public:
  static constexpr std::string_view kTargetURI = "getStatus";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> tokenStatus;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Token_KillToken final {
 public:
  static constexpr std::string_view kTargetURI = "killToken";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> tokenStatus;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Token_Login final {
 public:
  static constexpr std::string_view kTargetURI = "login";
  struct RequestData {
    std::string token;
    std::string login;
    std::string password;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(const Data::Credentials& credentials, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Token final : public Service {
 public:
  // Asks for a new token for the application with this UUID.
  void CreateToken(std::string uuid);
  // Asks whether the token is still alive.
  void GetStatus(std::string token);
  // Asks the service to end the token.
  void KillToken(std::string token);
  // Signs the user in under the token.
  void Login(Data::Credentials credentials, std::string token);

 private:
  std::string tokenService = "Token";
};

}  // namespace Tovana::Network
