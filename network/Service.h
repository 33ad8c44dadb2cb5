// What the six services share: the guard, the address, and the request cycle every operation
// runs. An operation is a small record (the arguments its decision needs) with its message class,
// its hub and its decision:
//
//   struct GetStatusOp {
//     using Message = Token_GetStatus;
//     using Hub = Events::Token_GetStatusEvent;
//     static constexpr Hub::Type kType = Hub::Type::GET_STATUS;
//     // The answer's record into the payload, with the changes of shared state (made before the
//     // payload is published). False with the reason for an answer that cannot be used.
//     bool Decide(const Message::ResponseData& d, std::string_view answerText,
//                 Hub::Response& payload, std::string* error);
//     // A network or HTTP error, before its payload is published.
//     void TransportFailed() {}
//   };
//
// The cycle posts the request text with "Content-Type: application/json" (and nothing else: no
// time-out, no retry of its own) to the address the call was made with, waits for the answer in
// a routine of the service component, classifies the outcome (network error, HTTP error, or the
// operation's decision on the first data record), and publishes one payload on the hub. A
// routine that ends while it waits (its component destroyed) cancels the request and publishes
// nothing; an answer that cannot be read is logged as an error and publishes nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/services/Services.h"
#include "network/Envelope.h"

namespace Tovana::Network {

class Service : public engine::Component {
 protected:
  // False, after logging `message` at error level, when network services are not enabled.
  static bool Guard(std::string_view message);
  // The address of this call: the template in force with the path name in place of "{0}".
  static std::string Address(std::string_view pathName);

  template <class Op>
  void Send(std::string address, std::string requestText, Op op) {
    StartRoutine(Cycle<Op>(std::move(address), std::move(requestText), std::move(op)));
  }

 private:
  static engine::HttpRequestHandle Post(std::string address, std::string requestText);
  static void LogUnreadable(std::string_view targetURI, const std::string& why);

  template <class Op>
  static engine::Routine Cycle(std::string address, std::string requestText, Op op) {
    using Hub = typename Op::Hub;
    using Status = typename Hub::Status;
    engine::HttpResponse answer = co_await Post(std::move(address), std::move(requestText));
    typename Hub::Response payload{};
    if (answer.networkError) {
      payload.eventStatus = Status::NETWORK_ERROR;
      payload.status = "Network error";
      op.TransportFailed();
    } else if (answer.httpError) {
      payload.eventStatus = Status::HTTP_ERROR;
      payload.status = "Http error";
      op.TransportFailed();
    } else {
      typename Op::Message::ServerResponse response;
      std::string why;
      if (!Op::Message::Response(answer.text, response, &why) ||
          !op.Decide(response.bodies[0].data[0], answer.text, payload, &why)) {
        LogUnreadable(Op::Message::kTargetURI, why);
        co_return;
      }
    }
    payload.code = answer.responseCode;
    payload.error = std::move(answer.error);
    Hub::InvokeEvent(Op::kType, payload);
  }
};

// The default decision: the record's status "ERROR" gives ERROR, any other (none included) OK;
// the status is copied in both cases. True for OK.
template <class Payload, class Data>
bool DefaultDecision(const Data& d, Payload& payload) {
  payload.status = d.status.value_or("");
  const bool ok = d.status != "ERROR";
  payload.eventStatus =
      ok ? decltype(payload.eventStatus)::OK : decltype(payload.eventStatus)::ERROR;
  return ok;
}

}  // namespace Tovana::Network
