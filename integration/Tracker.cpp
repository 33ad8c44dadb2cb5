// Analytics events of the integration layer, sent through the engine's analytics sink.
#include "integration/Tracker.h"

#include <array>
#include <string>

#include "engine/runtime/Engine.h"
#include "integration/Vilmo.h"

namespace Tovana {

namespace {

// Turns user actions into named analytics events. The public Track overloads differ only in the
// parameters they pack, "Comment" and "LevelId" as texts, and all end in Send, which adds the
// game's version and hands the event to the current engine's sink.
constexpr std::array<std::string_view, 6> kLabels = {
    "HomeOpen",      "SettingsOpen",   "SettingsClose",
    "SettingsLogin", "SettingsLogout", "SettingsRegister",
};

}  // namespace

// The action's number is the index into kLabels, so both lists must keep the same order:
// SETTINGS_LOGIN is 3 and gives "SettingsLogin". A negative number becomes a huge unsigned one and
// gives an empty name, like any other beyond the table.
std::string_view Tracker::Label(Action action) {
  const auto i = static_cast<std::size_t>(action);
  return i < kLabels.size() ? kLabels[i] : std::string_view();
}

void Tracker::Track(Action action) { Send(Label(action), {}); }

void Tracker::Track(std::string_view action) { Send(action, {}); }

void Tracker::Track(std::string_view action, std::string_view comment) {
  Send(action, {{"Comment", std::string(comment)}});
}

void Tracker::Track(std::string_view action, std::int32_t levelId) {
  Send(action, {{"LevelId", std::to_string(levelId)}});
}

void Tracker::Track(std::string_view action, std::int32_t levelId, std::string_view comment) {
  Send(action, {{"LevelId", std::to_string(levelId)}, {"Comment", std::string(comment)}});
}

void Tracker::Send(std::string_view action, const engine::AnalyticsParameters& parameters) {
  engine::AnalyticsParameters event = parameters;
  // Without a host the event goes out with no "Version"; with one, this replaces a parameter of
  // that name.
  if (Vilmo* host = Vilmo::instance.get()) event["Version"] = host->gameVersion;
  // The sink's answer is not looked at: an event it refuses is lost.
  if (engine::Engine::HasCurrent())
    engine::Engine::Current().services().analytics().Send(action, event);
}

}  // namespace Tovana
