// The application configuration service: the container, session, application and player values,
// with the session ticket taken over into the client's state. Its message class also reads the
// configuration the web container hands to the program (the same record). Outcomes go to
// AppConfig_GetAppConfigEvent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "network/Envelope.h"
#include "network/Service.h"

namespace Tovana::Network {

class AppConfig_GetAppConfig final {
 public:
  static constexpr std::string_view kTargetURI = "getAppConfig";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseIntegrativeContainer {
    std::optional<std::string> urnServiceUrl;
  };
  struct ResponseFlashvars {
    std::optional<std::string> token;
    std::int32_t sessionTicket = 0;
  };
  struct ResponseVelt {
    std::optional<std::string> appUrnPath;
  };
  struct ResponseApplication {
    std::optional<std::string> name;
    std::optional<std::string> version;
    bool saveStateEnabled = false;
    bool saveScoreEnabled = false;
    std::int32_t saveStateMaxSlots = 0;
  };
  struct ResponsePlayer {
    std::optional<std::string> nick;
    std::optional<std::string> gender;
    std::optional<std::string> logged;  // a truth text, "true" or "false" in any letter case
    std::int32_t id = 0;
  };
  struct ResponseData {
    std::optional<std::string> status;
    ResponseIntegrativeContainer integrativeContainer;
    ResponseFlashvars flashvars;
    ResponseVelt velt;
    ResponseApplication application;
    ResponsePlayer player;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);

  // Reads a configuration that is a bare data record (no envelope), validating nothing beyond
  // what makes it a record of this layout. False with the reason when the text is no JSON
  // object or a member has another type.
  static bool ResponseConfig(std::string_view config, ResponseData& out, std::string* error);

  // A truth text: "true" or "false", letter case and surrounding white space ignored. None for
  // any other text.
  static std::optional<bool> TruthOf(std::string_view text);
};

class AppConfig final : public Service {
 public:
  // Fetches the application configuration; on success the session ticket is taken over.
  void GetAppConfig(std::string token);

 private:
  std::string appConfig = "AppConfig";
};

}  // namespace Tovana::Network
