// Fault injection: the board of pending faults and the changes made to an answer's JSON.
#include "Faults.hpp"

#include <array>
#include <utility>

namespace devportal {
namespace {

// Keeps a queue of faults to inject and turns parts of an answer into wrong JSON types. add()
// checks a JSON description and queues it; take() finds the oldest match for an operation, uses up
// one of its counts and returns a copy for the caller to act on. The board's methods share the
// queue under one mutex, while withWrongTypes() touches only the envelope it is given. kKindNames
// serves lookups in both directions, so a new kind needs a row there and a larger array size.
constexpr std::array<std::pair<FaultKind, std::string_view>, 9> kKindNames{{
    {FaultKind::Delay, "delay"},
    {FaultKind::Status, "status"},
    {FaultKind::Reset, "reset"},
    {FaultKind::Truncate, "truncate"},
    {FaultKind::NotJson, "notJson"},
    {FaultKind::EmptyBodies, "emptyBodies"},
    {FaultKind::EmptyData, "emptyData"},
    {FaultKind::WrongTypes, "wrongTypes"},
    {FaultKind::Body, "body"},
}};

std::optional<FaultKind> kindFromName(std::string_view name) {
  for (const auto& [kind, text] : kKindNames) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

// An integer member within [low, high]; `fallback` when absent. False when present but not such
// a number.
bool readInt(const nlohmann::json& spec, const char* name, int low, int high, int fallback,
             int& out) {
  const auto member = spec.find(name);
  if (member == spec.end()) {
    out = fallback;
    return true;
  }
  if (!member->is_number_integer()) return false;
  const auto value = member->get<std::int64_t>();
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// An absent member leaves out untouched, so the defaults in Fault stand; only a present member of
// another type fails.
bool readText(const nlohmann::json& spec, const char* name, std::string& out) {
  const auto member = spec.find(name);
  if (member == spec.end()) return true;
  if (!member->is_string()) return false;
  out = member->get<std::string>();
  return true;
}

// The result differs in type from the input: 12 becomes "12", true becomes "true", "abc" becomes
// 0, and null becomes 0 through the default branch.
nlohmann::ordered_json otherType(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::string:
      return 0;
    case nlohmann::ordered_json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      return value.dump();
    case nlohmann::ordered_json::value_t::object:
      return nlohmann::ordered_json::array();
    case nlohmann::ordered_json::value_t::array:
      return nlohmann::ordered_json::object();
    default:
      return 0;
  }
}

}  // namespace

std::string_view faultKindName(FaultKind kind) {
  for (const auto& [k, text] : kKindNames) {
    if (k == kind) return text;
  }
  return "?";
}

// Returns nothing on success and the reason otherwise. The description is checked in full before
// the lock is taken, and id is written only when the fault is queued.
std::optional<std::string> FaultBoard::add(const nlohmann::json& spec, std::uint64_t& id) {
  if (!spec.is_object()) return "the fault must be a JSON object";
  Fault fault;
  if (!readText(spec, "operation", fault.operation) || fault.operation.empty()) {
    return "operation must name an operation (its targetURI, such as \"login\") or be \"*\"";
  }
  std::string kindName;
  if (!readText(spec, "kind", kindName)) return "kind must be a string";
  const auto kind = kindFromName(kindName);
  if (!kind) {
    return "kind must be one of delay, status, reset, truncate, notJson, emptyBodies, "
           "emptyData, wrongTypes, body";
  }
  fault.kind = *kind;
  if (!readInt(spec, "count", 1, kMaxFaultCount, 1, fault.remaining)) {
    return "count must be a whole number from 1 to " + std::to_string(kMaxFaultCount);
  }
  if (!readInt(spec, "delayMs", 0, kMaxFaultDelayMs, 0, fault.delayMs)) {
    return "delayMs must be a whole number from 0 to " + std::to_string(kMaxFaultDelayMs);
  }
  if (fault.kind == FaultKind::Delay && fault.delayMs == 0) {
    return "a delay needs delayMs above 0";
  }
  if (fault.kind == FaultKind::Status) {
    // This kind has no default status, so contains() is asked first; readInt() alone would accept
    // an absent member and use the fallback 0.
    if (!spec.contains("status") || !readInt(spec, "status", 200, 599, 0, fault.status)) {
      return "a status fault needs status, an HTTP status from 200 to 599";
    }
  } else if (!readInt(spec, "status", 200, 599, 200, fault.status)) {
    return "status must be an HTTP status from 200 to 599";
  }
  if (fault.kind == FaultKind::Body && !spec.contains("body")) return "a body fault needs body";
  if (!readText(spec, "body", fault.body)) return "body must be a string";
  // In HTTP a header value ends at a line break, so a type containing one is refused. When absent,
  // it stays application/json.
  if (!readText(spec, "contentType", fault.contentType) || fault.contentType.empty() ||
      fault.contentType.find_first_of("\r\n") != std::string::npos) {
    return "contentType must be a one-line string";
  }
  if (!readText(spec, "member", fault.member)) return "member must be a string";

  std::lock_guard lock(mutex);
  if (pending.size() >= kMaxPendingFaults) {
    return "too many pending faults (at most " + std::to_string(kMaxPendingFaults) + ")";
  }
  fault.id = nextId++;
  id = fault.id;
  pending.push_back(std::move(fault));
  return std::nullopt;
}

// The search starts at the oldest entry, so a "*" fault queued before one for "login" is used
// first, although the later one names the operation exactly.
std::optional<Fault> FaultBoard::take(std::string_view operation) {
  std::lock_guard lock(mutex);
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->operation != operation && it->operation != "*") continue;
    // Copied before the entry can be erased. With a count of 2, the first call returns remaining
    // 1, and the second returns 0 and removes the entry.
    Fault fault = *it;
    if (--it->remaining == 0) pending.erase(it);
    fault.remaining -= 1;  // what is left after this answer
    return fault;
  }
  return std::nullopt;
}

nlohmann::ordered_json FaultBoard::describe() const {
  std::lock_guard lock(mutex);
  auto list = nlohmann::ordered_json::array();
  for (const Fault& fault : pending) {
    nlohmann::ordered_json item;
    item["id"] = fault.id;
    item["operation"] = fault.operation;
    item["kind"] = faultKindName(fault.kind);
    // The uses still left, not the count first asked for.
    item["count"] = fault.remaining;
    item["delayMs"] = fault.delayMs;
    item["status"] = fault.status;
    if (!fault.member.empty()) item["member"] = fault.member;
    list.push_back(std::move(item));
  }
  nlohmann::ordered_json answer;
  answer["pending"] = std::move(list);
  return answer;
}

void FaultBoard::clear() {
  std::lock_guard lock(mutex);
  pending.clear();
}

// Expects the shape that answerEnvelope() makes. An empty member changes each top-level value of
// the record, so a nested object becomes an empty array as a whole. A path that does not lead to a
// member returns the envelope unchanged.
nlohmann::ordered_json withWrongTypes(nlohmann::ordered_json envelope, std::string_view member) {
  auto& record = envelope["bodies"][0]["data"][0];
  if (member.empty()) {
    for (auto& value : record) value = otherType(value);
    return envelope;
  }
  nlohmann::ordered_json* node = &record;
  while (true) {
    const std::size_t dot = member.find('.');
    const std::string name(member.substr(0, dot));
    if (!node->is_object()) return envelope;
    const auto it = node->find(name);
    if (it == node->end()) return envelope;
    if (dot == std::string_view::npos) {
      *it = otherType(*it);
      return envelope;
    }
    // For "flashvars.token", the first round finds flashvars and moves node there; member becomes
    // "token", which has no dot, so the second round changes that value.
    node = &*it;
    member = member.substr(dot + 1);
  }
}

}  // namespace devportal
