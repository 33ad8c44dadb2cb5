// The REST client's hub: whether the client is ready (INIT), and the outcome codes that every
// service hub shares.
#pragma once

#include <cstdint>

#include "integration/events/EventHub.h"

namespace Tovana::Network::Events {

using Tovana::Events::Carrier;
using Tovana::Events::EventHub;

struct RestAPITopics {
  enum class Type : std::int32_t { INIT = 0 };
  enum class Status : std::int32_t { OK = 0, ERROR = 1 };
  struct Response {
    Status eventStatus = Status::OK;
  };
};

class RestAPIEvent final : public EventHub<RestAPIEvent, RestAPITopics, Carrier::RestClient> {};

// The outcome of a service operation, the `Status` of every service hub.
enum class ServiceStatus : std::int32_t { OK = 0, ERROR = 1, NETWORK_ERROR = 2, HTTP_ERROR = 3 };

}  // namespace Tovana::Network::Events
