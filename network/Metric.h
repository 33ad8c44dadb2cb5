// The metric service: named counters on the broadcaster's servers, read and incremented. Each
// increment is signed with the signing constant, the session ticket and the increment. Outcomes
// go to the Metric_* hubs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "network/Envelope.h"
#include "network/Service.h"

namespace Tovana::Network {

class Metric_GetCounter final {
 public:
  static constexpr std::string_view kTargetURI = "getCounter";
  struct RequestData {
    std::string token;
    std::string key;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::optional<std::string> key;
    std::int32_t count = 0;
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string key, std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Metric_IncrementCounter final {
 public:
  static constexpr std::string_view kTargetURI = "incrementCounter";
  struct RequestData {
    std::string key;
    std::int32_t increment = 0;
    std::int32_t signature = 0;
    std::string token;
    OrderedJson ToJson() const;
  };
  struct ResponseData {
    std::optional<std::string> status;
    std::optional<std::string> code;  // the service's result code
    static void Read(FieldReader& f, ResponseData& d);
  };
  using ServerRequest = Network::ServerRequest<RequestData>;
  using ServerResponse = Network::ServerResponse<ResponseData>;
  static std::string Request(std::string key, std::int32_t increment, std::int32_t signature,
                             std::string token);
  static bool Response(std::string_view serverResponse, ServerResponse& out, std::string* error);
};

class Metric final : public Service {
 public:
  // The signing constant comes from the deployment in force when the component is made.
  Metric();

  // Reads a counter.
  void GetCounter(std::string key, std::string token);
  // Adds `increment` to a counter, signed with the session ticket in force at the call.
  void IncrementCounter(std::string key, std::int32_t increment, std::string token);

  // (planck XOR ticket) + increment, in 32-bit arithmetic that wraps.
  static std::int32_t Signature(std::int32_t planck, std::int32_t ticket, std::int32_t increment);

 private:
  std::string metricService = "Metric";
  std::int32_t planck;
};

}  // namespace Tovana::Network
