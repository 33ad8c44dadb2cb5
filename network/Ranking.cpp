// The ranking service's requests and decisions.
#include "network/Ranking.h"

#include "integration/events/RankingEvents.h"

namespace Tovana::Network {

namespace E = Events;

// Writes the two ranking requests and maps their answers to hub responses. Each public call checks
// Guard first, then hands Send the service address, the finished envelope text and an operation
// struct. The struct's Decide later receives the record that ResponseData::Read filled and passes
// on what the hub's response needs.
OrderedJson Ranking_GetRanking::RequestData::ToJson() const {
  // A single name and value pair still becomes an object, not an array, because its first element
  // is a string.
  return OrderedJson{{"token", token}};
}
void Ranking_GetRanking::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
}
std::string Ranking_GetRanking::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}
bool Ranking_GetRanking::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson Ranking_SaveRank::RequestData::ToJson() const {
  // All seven members are written in this order, unset ones included. For token "t", slot 2 and
  // score 500 the record is
  // {"token":"t","slotNumber":2,"score":500,"time":0,"finished":false,"answer":null,"level":0}.
  return OrderedJson{{"token", token}, {"slotNumber", slotNumber}, {"score", score},
                     {"time", time},   {"finished", finished},     {"answer", TextValue(answer)},
                     {"level", level}};
}
void Ranking_SaveRank::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  d.credit = f.Int32("credit");
}
std::string Ranking_SaveRank::Request(std::int32_t slotNumber, std::int32_t score,
                                      std::string token) {
  // Filled by name, so that the members not set here keep their declared defaults.
  RequestData data;
  data.token = std::move(token);
  data.slotNumber = slotNumber;
  data.score = score;
  return WriteRequest(MakeRequest(kTargetURI, std::move(data)));
}
bool Ranking_SaveRank::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

namespace {

struct GetRankingOp {
  using Message = Ranking_GetRanking;
  using Hub = E::Ranking_GetRankingEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_RANKING;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // The answer's record holds nothing but a status, so there is no field to add whatever
    // DefaultDecision returns.
    DefaultDecision(d, p);
    return true;
  }
  void TransportFailed() {}
};

struct SaveRankOp {
  using Message = Ranking_SaveRank;
  using Hub = E::Ranking_SaveRankEvent;
  static constexpr Hub::Type kType = Hub::Type::SAVE_RANK;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // Credit is passed on only when DefaultDecision returns true. An answer without a credit
    // member gives 0 here, not an error.
    if (DefaultDecision(d, p)) p.credit = d.credit;
    return true;
  }
  void TransportFailed() {}
};

}  // namespace

void Ranking::GetRanking(std::string token) {
  if (!Guard("GetRanking error, network services disabled!")) return;
  Send(Address(rankingService), Ranking_GetRanking::Request(std::move(token)), GetRankingOp{});
}

void Ranking::SaveRank(std::int32_t slotNumber, std::int32_t score, std::string token) {
  // When Guard returns false, the score is neither written into a request nor kept for a later
  // attempt.
  if (!Guard("SaveRank error, network services disabled!")) return;
  Send(Address(rankingService), Ranking_SaveRank::Request(slotNumber, score, std::move(token)),
       SaveRankOp{});
}

}  // namespace Tovana::Network
