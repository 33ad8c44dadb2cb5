// The integration layer's user actions as named analytics events, each with the game's version
// while the integration host exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace Tovana {

class Tracker final {
 public:
  enum class Action : std::int32_t {
    HOME_OPEN = 0,
    SETTINGS_OPEN = 1,
    SETTINGS_CLOSE = 2,
    SETTINGS_LOGIN = 3,
    SETTINGS_LOGOUT = 4,
    SETTINGS_REGISTER = 5,
  };

  // The event name of an action ("HomeOpen", "SettingsOpen", ...).
  static std::string_view Label(Action action);

  static void Track(Action action);
  static void Track(std::string_view action);
  static void Track(std::string_view action, std::string_view comment);
  static void Track(std::string_view action, std::int32_t levelId);
  static void Track(std::string_view action, std::int32_t levelId, std::string_view comment);

 private:
  static void Send(std::string_view action, const engine::AnalyticsParameters& parameters);
};

}  // namespace Tovana
