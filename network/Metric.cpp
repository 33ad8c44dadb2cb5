// The metric service's requests, signature and decisions. Nothing of the signature, nor the
// signing constant, is ever written to the log.
#include "network/Metric.h"

#include "engine/core/Log.h"
#include "integration/events/MetricEvents.h"
#include "network/Deployment.h"
#include "network/RestAPI.h"

namespace Tovana::Network {

namespace E = Events;

// Builds the counter requests, signs increments and turns answers into hub responses. Metric's
// public calls check Guard, let the message class write the envelope text and pass it to Send with
// a small operation struct. That struct names the message, the hub and the event type, and its
// Decide fills the hub's response from the answer's data.
OrderedJson Metric_GetCounter::RequestData::ToJson() const {
  return OrderedJson{{"token", token}, {"key", key}};
}
void Metric_GetCounter::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  d.key = f.Text("key");
  // A missing count reads as 0, so it cannot be told from a counter that stands at 0.
  d.count = f.Int32("count");
}
std::string Metric_GetCounter::Request(std::string key, std::string token) {
  // The braces fill RequestData in declaration order, token before key, the reverse of the
  // parameters. Both are strings, so a swap would still compile.
  return WriteRequest(MakeRequest(kTargetURI, RequestData{std::move(token), std::move(key)}));
}
bool Metric_GetCounter::Response(std::string_view text, ServerResponse& out, std::string* error) {
  return ReadResponse(text, out, error);
}

OrderedJson Metric_IncrementCounter::RequestData::ToJson() const {
  return OrderedJson{
      {"key", key}, {"increment", increment}, {"signature", signature}, {"token", token}};
}
void Metric_IncrementCounter::ResponseData::Read(FieldReader& f, ResponseData& d) {
  d.status = f.Text("status");
  d.code = f.Text("code");
}
std::string Metric_IncrementCounter::Request(std::string key, std::int32_t increment,
                                             std::int32_t signature, std::string token) {
  // Increment and signature are neighbouring 32-bit members filled by position, so their order
  // here must follow the declaration.
  return WriteRequest(
      MakeRequest(kTargetURI, RequestData{std::move(key), increment, signature, std::move(token)}));
}
bool Metric_IncrementCounter::Response(std::string_view text, ServerResponse& out,
                                       std::string* error) {
  return ReadResponse(text, out, error);
}

namespace {

struct GetCounterOp {
  using Message = Metric_GetCounter;
  using Hub = E::Metric_GetCounterEvent;
  static constexpr Hub::Type kType = Hub::Type::GET_COUNTER;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // Key and count are copied only when DefaultDecision returns true; otherwise this function
    // leaves them as they were in `p`.
    if (DefaultDecision(d, p)) {
      p.key = d.key;
      p.count = d.count;
    }
    return true;
  }
  void TransportFailed() {}
};

struct IncrementCounterOp {
  using Message = Metric_IncrementCounter;
  using Hub = E::Metric_IncrementCounterEvent;
  static constexpr Hub::Type kType = Hub::Type::INCREMENT_COUNTER;
  bool Decide(const Message::ResponseData& d, std::string_view, Hub::Response& p, std::string*) {
    // The service's own result code goes to the information log only, before the decision.
    if (d.code) engine::Log::Info(*d.code);
    // The result is not needed, since this operation has no further field to copy into `p`.
    DefaultDecision(d, p);
    return true;
  }
  void TransportFailed() {}
};

}  // namespace

// Taken once: a deployment that changes later does not alter the constant of an existing
// component.
Metric::Metric() : planck(Deployment::Current().metricSigningConstant) {}

std::int32_t Metric::Signature(std::int32_t planck, std::int32_t ticket, std::int32_t increment) {
  // The sum is done unsigned because signed overflow is undefined. With planck 5, ticket 3 and
  // increment 10, 5 XOR 3 is 6 and the result is 16; a mixed value of 2147483647 plus 1 wraps to
  // -2147483648.
  const auto mixed = static_cast<std::uint32_t>(planck ^ ticket);
  return static_cast<std::int32_t>(mixed + static_cast<std::uint32_t>(increment));
}

void Metric::GetCounter(std::string key, std::string token) {
  if (!Guard("GetCounter error, network services disabled!")) return;
  Send(Address(metricService), Metric_GetCounter::Request(std::move(key), std::move(token)),
       GetCounterOp{});
}

void Metric::IncrementCounter(std::string key, std::int32_t increment, std::string token) {
  // Worked out at the call, before the guard, with the ticket in force now.
  const std::int32_t signature = Signature(planck, RestAPI::SessionTicket(), increment);
  if (!Guard("IncrementCounter error, network services disabled!")) return;
  Send(Address(metricService),
       Metric_IncrementCounter::Request(std::move(key), increment, signature, std::move(token)),
       IncrementCounterOp{});
}

}  // namespace Tovana::Network
