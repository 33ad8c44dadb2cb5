// The application state service's hubs: the list of slots, a loaded state, a save, a removal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "integration/events/RestAPIEvent.h"
#include "network/data/AppStateData.h"

namespace Tovana::Network::Events {

// Each operation has its own topics structure and hub, so a listener for one never hears the
// outcome of another. A publisher fills a Response and hands it to InvokeEvent, which runs the
// listeners before it returns. The hub is made on the REST client's scene object at first use;
// with no live hub and no such client, subscriptions and outcomes are dropped.
struct AppState_GetAppStatesTopics {
  enum class Type : std::int32_t { GET_APP_STATES = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    // An empty vector is distinct from no value, so test the optional before looking at the size.
    std::optional<std::vector<Data::SlotMetadata>> slots;  // no value unless OK
    std::int64_t code = 0;
    std::string error;
  };
};
class AppState_GetAppStatesEvent final
    : public EventHub<AppState_GetAppStatesEvent, AppState_GetAppStatesTopics,
                      Carrier::RestClient> {};

struct AppState_LoadAppStateTopics {
  enum class Type : std::int32_t { LOAD_APP_STATE = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::optional<std::string> state;  // no value unless OK, or when the answer had none
    std::int64_t code = 0;
    std::string error;
  };
};
class AppState_LoadAppStateEvent final
    : public EventHub<AppState_LoadAppStateEvent, AppState_LoadAppStateTopics,
                      Carrier::RestClient> {};

struct AppState_SaveAppStateTopics {
  enum class Type : std::int32_t { SAVE_APP_STATE = 0 };
  using Status = ServiceStatus;
  struct Response {
    // Starts as OK, so a failure reaches listeners only if the publisher sets this field.
    Status eventStatus = Status::OK;
    std::string status;
    std::int64_t code = 0;
    std::string error;
  };
};
class AppState_SaveAppStateEvent final
    : public EventHub<AppState_SaveAppStateEvent, AppState_SaveAppStateTopics,
                      Carrier::RestClient> {};

struct AppState_RemoveAppStateTopics {
  enum class Type : std::int32_t { REMOVE_APP_STATE = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::int64_t code = 0;
    std::string error;
  };
};
// Passing the class itself to the template gives this hub its own static instance_ and listener
// map.
class AppState_RemoveAppStateEvent final
    : public EventHub<AppState_RemoveAppStateEvent, AppState_RemoveAppStateTopics,
                      Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
