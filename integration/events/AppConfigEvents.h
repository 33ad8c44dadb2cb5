// The application configuration service's hub: the container, session, application and player
// values of the configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integration/events/RestAPIEvent.h"

namespace Tovana::Network::Events {

struct AppConfig_GetAppConfigTopics {
  enum class Type : std::int32_t { GET_APP_CONFIG = 0 };
  using Status = ServiceStatus;
  // Texts carry no value unless OK (or when the answer had none).
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::optional<std::string> config;  // the whole answer text as received
    std::optional<std::string> urnServiceUrl;
    std::optional<std::string> appUrnPath;
    std::optional<std::string> token;
    std::int32_t sessionTicket = 0;
    std::optional<std::string> applicationName;
    std::optional<std::string> applicationVersion;
    bool saveStateEnabled = false;
    bool saveScoreEnabled = false;
    std::int32_t saveStateMaxSlots = 0;
    std::optional<std::string> playerName;
    std::optional<std::string> playerGender;
    bool playerLogged = false;
    std::int32_t playerId = 0;
    std::int64_t code = 0;
    std::string error;
  };
};
class AppConfig_GetAppConfigEvent final
    : public EventHub<AppConfig_GetAppConfigEvent, AppConfig_GetAppConfigTopics,
                      Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
