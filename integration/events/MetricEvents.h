// The metric service's hubs: a counter's value, and an increment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "integration/events/RestAPIEvent.h"

namespace Tovana::Network::Events {

struct Metric_GetCounterTopics {
  enum class Type : std::int32_t { GET_COUNTER = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::optional<std::string> key;  // no value unless OK
    std::int32_t count = 0;
    std::int64_t code = 0;  // the HTTP response code
    std::string error;
  };
};
class Metric_GetCounterEvent final
    : public EventHub<Metric_GetCounterEvent, Metric_GetCounterTopics, Carrier::RestClient> {};

struct Metric_IncrementCounterTopics {
  enum class Type : std::int32_t { INCREMENT_COUNTER = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::int64_t code = 0;  // the HTTP response code (the service's own code is only logged)
    std::string error;
  };
};
class Metric_IncrementCounterEvent final
    : public EventHub<Metric_IncrementCounterEvent, Metric_IncrementCounterTopics,
                      Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
