// The ranking service: a submitted score with the service's credit, and the ranking. Outcomes
// go to the Ranking_* hubs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "network/Envelope.h"
#include "network/Service.h"

namespace Tovana::Network {

class Ranking_GetRanking final {
 public:
  static constexpr std::string_view kTargetURI = "getRanking";
  struct RequestData {
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Ranking_SaveRank final {
 public:
  static constexpr std::string_view kTargetURI = "saveRank";
  // Only token, slotNumber and score are filled; the others go with these values in every
  // request (answer, which has no value, as null).
  struct RequestData {
    std::string token;
    std::int32_t slotNumber = 0;
    std::int32_t score = 0;
    std::int32_t time = 0;
    bool finished = false;
    std::optional<std::string> answer;
    std::int32_t level = 0;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::int32_t credit = 0;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::int32_t slotNumber, std::int32_t score, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Ranking final : public Service {
 public:
  // Asks for the ranking; the outcome carries the status only.
  void GetRanking(std::string token);
  // Submits a score for a slot; the outcome carries the service's credit.
  void SaveRank(std::int32_t slotNumber, std::int32_t score, std::string token);

 private:
  std::string rankingService = "Ranking";
};

}  // namespace Tovana::Network
