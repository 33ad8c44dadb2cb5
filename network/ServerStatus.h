// The server status service: the broadcaster's servers' status and current time. Outcomes go to
// ServerStatus_GetServerStatusEvent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "integration/events/ServerStatusEvents.h"
#include "network/Envelope.h"
#include "network/Service.h"

namespace Tovana::Network {

class ServerStatus_GetServerStatus final {
 public:
  static constexpr std::string_view kTargetURI = "getServerStatus";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::int64_t now = 0;  // milliseconds since 1970-01-01 00:00:00 UTC
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class ServerStatus final : public Service {
 public:
  // Asks for the server's status and time.
  void GetServerStatus(std::string token);

  // 1970-01-01 00:00:00 UTC plus `milliseconds`, in the device's local time zone; none when the
  // date is outside the years 1 to 9999. A local time beyond those years (a time zone away from
  // either end) is held at the end of the range.
  static std::optional<Events::LocalDateTime> LocalTimeOf(std::int64_t milliseconds);

 private:
  std::string serverStatusService = "ServerStatus";
};

}  // namespace Tovana::Network
