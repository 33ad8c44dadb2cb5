// The server status service's request, decision and the conversion of the server's time.
#include "network/ServerStatus.h"

#include <ctime>

namespace Tovana::Network {

namespace E = Events;

namespace {

// 0001-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z in milliseconds since 1970.
constexpr std::int64_t kFirstMs = -62135596800000;
constexpr std::int64_t kLastMs = 253402300799999;

}  // namespace

OrderedJson ServerStatus_GetServerStatus::RequestData::ToJson() const {
  return OrderedJson{{"token", token}};
}
void ServerStatus_GetServerStatus::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  d.now = f.Int64("now");
}
std::string ServerStatus_GetServerStatus::Request(std::string token) {
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token)}));
}
bool ServerStatus_GetServerStatus::Response(std::string_view text, ServerResponse& out,
                                            std::string* error) {
  return ReadResponse(text, out, error);
}

std::optional<E::LocalDateTime> ServerStatus::LocalTimeOf(std::int64_t ms) {
  // Both ends are accepted. Checking first also bounds the value, so the arithmetic below cannot
  // overflow.
  if (ms < kFirstMs || ms > kLastMs) return std::nullopt;
  std::int64_t seconds = ms / 1000;
  std::int64_t millis = ms % 1000;
  // Division truncates towards zero, so a time before 1970 leaves a negative remainder and has to
  // borrow a second. For ms = -1, seconds 0 and millis -1 become -1 and 999: 23:59:59.999 UTC on
  // 31 December 1969.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::nullopt;
  // tm_year counts from 1900.
  const std::int64_t year = static_cast<std::int64_t>(local.tm_year) + 1900;
  // The range test was made in UTC, and the local zone can still cross the boundary: kFirstMs in a
  // zone behind UTC falls in year 0.
  if (year < 1) return E::LocalDateTime{1, 1, 1, 0, 0, 0, 0};
  if (year > 9999) return E::LocalDateTime{9999, 12, 31, 23, 59, 59, 999};
  // tm_mon runs from 0 to 11, hence the + 1.
  return E::LocalDateTime{static_cast<std::int32_t>(year),
                          local.tm_mon + 1,
                          local.tm_mday,
                          local.tm_hour,
                          local.tm_min,
                          local.tm_sec,
                          static_cast<std::int32_t>(millis)};
}

namespace {

struct GetServerStatusOp {
  using Message = ServerStatus_GetServerStatus;
  using Hub = E::ServerStatus_GetServerStatusEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_SERVER_STATUS;
  // True means the payload may be published, not that the server reported OK. An ERROR record
  // therefore returns true early, with no time filled in.
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p,
              std::string* error) {
    if (!DefaultDecision(d, p)) return true;
    p.milliseconds = d.now;
    p.dateTime = ServerStatus::LocalTimeOf(d.now);
    // Returning false makes Cycle log the reason and drop the payload, although eventStatus
    // already says OK.
    if (!p.dateTime) {
      *error = "bodies[0].data[0].now is not a time of the years 1 to 9999";
      return false;
    }
    return true;
  }
  void TransportFailed() {}
};

}  // namespace

void ServerStatus::GetServerStatus(std::string token) {
  if (!Guard("GetServerStatus error, network services disabled!")) return;
  Send(Address(serverStatusService), ServerStatus_GetServerStatus::Request(std::move(token)),
       GetServerStatusOp{});
}

}  // namespace Tovana::Network
