// The token service's hubs: a new token, a token's status, a killed token, a sign-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integration/events/RestAPIEvent.h"

namespace Tovana::Network::Events {

// Four hubs, one per token operation, live on the REST client's scene object and pass each outcome
// synchronously to the listeners of that operation. Only the create response carries a token; the
// other three report just an outcome, a code and texts. Nothing is queued, so a listener must
// subscribe before the operation's outcome is published.
struct Token_CreateTokenTopics {
  enum class Type : std::int32_t { CREATE_TOKEN = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::optional<std::string> token;  // no value unless OK
    // Optional independently of token, so check each one before reading it.
    std::optional<std::string> sessionCreated;
    std::string error;
    std::int64_t code = 0;
  };
};
class Token_CreateTokenEvent final
    : public EventHub<Token_CreateTokenEvent, Token_CreateTokenTopics, Carrier::RestClient> {};

struct Token_GetStatusTopics {
  // Every topic enumeration here starts at 0, but they are distinct scoped types, so a topic of
  // one hub does not compile when passed to another.
  enum class Type : std::int32_t { GET_STATUS = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::string error;
    std::int64_t code = 0;
  };
};
class Token_GetStatusEvent final
    : public EventHub<Token_GetStatusEvent, Token_GetStatusTopics, Carrier::RestClient> {};

struct Token_KillTokenTopics {
  enum class Type : std::int32_t { KILL_TOKEN = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::string error;
    std::int64_t code = 0;
  };
};
class Token_KillTokenEvent final
    : public EventHub<Token_KillTokenEvent, Token_KillTokenTopics, Carrier::RestClient> {};

struct Token_LoginTopics {
  enum class Type : std::int32_t { LOGIN = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::string error;
    std::int64_t code = 0;
  };
};
class Token_LoginEvent final
    : public EventHub<Token_LoginEvent, Token_LoginTopics, Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
