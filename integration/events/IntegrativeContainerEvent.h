// The web container's hub: the contest form was closed (published by the integration host).
#pragma once

#include <cstdint>

#include "integration/events/EventHub.h"

namespace Tovana::Events {

struct IntegrativeContainerTopics {
  enum class Type : std::int32_t { CONTEST_FORM_CLOSED = 0 };
  enum class Status : std::int32_t { OK = 0, ERROR = 1 };
  struct Response {
    Status status = Status::OK;
  };
};

class IntegrativeContainerEvent final
    : public EventHub<IntegrativeContainerEvent, IntegrativeContainerTopics, Carrier::Host> {};

}  // namespace Tovana::Events
