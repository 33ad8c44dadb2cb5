// Fault injection for the client's tests: a board of pending faults, each making the next N
// answers of one operation (or of any, "*") go wrong in one way, set over the loopback-only
// control endpoint. The server applies them (Server.cpp); this file holds the board and the
// changes made to an answer's JSON.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace devportal {

enum class FaultKind {
  Delay,        // the real answer, late
  Status,       // an HTTP status with a short text body; the operation does not run
  Reset,        // the connection is reset (RST) before any answer; the operation does not run.
                // libcurl sends a request again, once, on a new connection when a connection it
                // kept dies so; a count of 2 reaches its caller then.
  Truncate,     // the real answer, cut off after about half of its declared length
  NotJson,      // a 200 answer whose body is no JSON; the operation does not run
  EmptyBodies,  // a 200 envelope whose bodies array is empty; the operation does not run
  EmptyData,    // a 200 envelope whose first body has an empty data array; no run
  WrongTypes,   // the real answer with members of its data record turned into other JSON types
  Body,         // a scripted body (and status, content type); the operation does not run
};

std::string_view faultKindName(FaultKind kind);

struct Fault {
  std::uint64_t id = 0;
  std::string operation;  // a targetURI such as "login", or "*" for every REST request
  int remaining = 1;
  FaultKind kind = FaultKind::Delay;
  int delayMs = 0;  // waited first, with any kind
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::string member;  // WrongTypes: one member of the data record ("flashvars.token"), or all
};

inline constexpr int kMaxFaultDelayMs = 120000;
inline constexpr int kMaxFaultCount = 10000;
inline constexpr std::size_t kMaxPendingFaults = 1000;

class FaultBoard final {
 public:
  // Adds the fault a control request describes:
  //   {"operation":"login","kind":"status","count":2,"status":500,"delayMs":0,
  //    "body":"...","contentType":"...","member":"..."}
  // Returns the reason when the description is not valid.
  std::optional<std::string> add(const nlohmann::json& description, std::uint64_t& id);
  // The fault for the next answer of this operation, counted as used. The oldest pending fault
  // that matches goes first.
  std::optional<Fault> take(std::string_view operation);
  nlohmann::ordered_json describe() const;
  void clear();

 private:
  mutable std::mutex mutex;
  std::deque<Fault> pending;
  std::uint64_t nextId = 1;
};

// The answer envelope with members of bodies[0].data[0] changed to another JSON type: strings to
// numbers, numbers and booleans to strings, objects to arrays, arrays to objects, null to 0.
// Either every member of the record or the one at a dotted path.
nlohmann::ordered_json withWrongTypes(nlohmann::ordered_json envelope, std::string_view member);

}  // namespace devportal
