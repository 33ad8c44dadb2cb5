// The server status service's hub: the server's status and current time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integration/events/RestAPIEvent.h"

namespace Tovana::Network::Events {

// A calendar date and time of the device's local time zone.
struct LocalDateTime {
  std::int32_t year = 1;  // 1 to 9999
  std::int32_t month = 1;
  std::int32_t day = 1;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

struct ServerStatus_GetServerStatusTopics {
  enum class Type : std::int32_t { GET_SERVER_STATUS = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::int64_t milliseconds = 0;          // since 1970-01-01 00:00:00 UTC
    std::optional<LocalDateTime> dateTime;  // no value unless OK
    std::int64_t code = 0;
    std::string error;
  };
};
class ServerStatus_GetServerStatusEvent final
    : public EventHub<ServerStatus_GetServerStatusEvent, ServerStatus_GetServerStatusTopics,
                      Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
