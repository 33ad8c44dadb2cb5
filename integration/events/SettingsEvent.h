// The account menu's hub: the panel opened or closed, a token arrived, a sign-in ended, the
// child signed out (published by the settings controller, which carries it).
#pragma once

#include <cstdint>

#include "integration/events/EventHub.h"

namespace Tovana::Settings::Events {

struct SettingsTopics {
  enum class Type : std::int32_t {
    MENU_OPEN = 0,
    MENU_CLOSE = 1,
    TOKEN = 2,
    LOGIN_AUTO = 3,
    LOGIN_MANUAL = 4,
    LOGOUT = 5,
  };
  enum class Status : std::int32_t { OK = 0, ERROR = 1, NETWORK_ERROR = 2, HTTP_ERROR = 3 };
  struct Response {
    Status eventStatus = Status::OK;
  };
};

class SettingsEvent final : public Tovana::Events::EventHub<SettingsEvent, SettingsTopics,
                                                            Tovana::Events::Carrier::Settings> {};

}  // namespace Tovana::Settings::Events
