// The ranking service's hubs: the ranking, and a submitted score with its credit.
#pragma once

#include <cstdint>
#include <string>

#include "integration/events/RestAPIEvent.h"

namespace Tovana::Network::Events {

// Two hubs on the REST client's scene object hand ranking outcomes to their listeners during
// InvokeEvent. The ranking response carries an outcome but no entries, while the saved score's
// response adds a credit.
struct Ranking_GetRankingTopics {
  enum class Type : std::int32_t { GET_RANKING = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    std::int64_t code = 0;
    std::string error;
  };
};
class Ranking_GetRankingEvent final
    : public EventHub<Ranking_GetRankingEvent, Ranking_GetRankingTopics, Carrier::RestClient> {};

struct Ranking_SaveRankTopics {
  enum class Type : std::int32_t { SAVE_RANK = 0 };
  using Status = ServiceStatus;
  struct Response {
    Status eventStatus = Status::OK;
    std::string status;
    // Also 0 when nothing was filled in, so read eventStatus before taking it as a real credit.
    std::int32_t credit = 0;
    std::int64_t code = 0;
    std::string error;
  };
};
class Ranking_SaveRankEvent final
    : public EventHub<Ranking_SaveRankEvent, Ranking_SaveRankTopics, Carrier::RestClient> {};

}  // namespace Tovana::Network::Events
