// The JSON frame of every REST operation. A request envelope is version 3, no headers and one
// body with the operation's name, responseURI "/1" and one data record; an answer is read as a
// response envelope of which only the first data record of the first body is used. Records are
// JSON objects whose members are written in declaration order, compactly.
//
// Reading is strict about types: a member of the wrong JSON type (a number where a text is
// declared, a fraction or a value beyond the range of a 32-bit number, ...) makes the answer
// unreadable. Members an answer lacks, or gives as null, read as no value (texts), 0 (numbers),
// false (truth values) or an empty record (nested records); members a record does not declare are
// ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tovana::Network {

using OrderedJson = nlohmann::ordered_json;

// The envelope records, the same for every message class (whose RequestData and ResponseData
// they carry).
struct RequestHeaders {};
template <class Data>
struct RequestBodies {
  std::string targetURI;
  std::string responseURI = "/1";
  std::vector<Data> data;
};
template <class Data>
struct ServerRequest {
  std::int32_t version = 3;
  std::vector<RequestHeaders> headers;
  std::vector<RequestBodies<Data>> bodies;
};
struct ResponseHeaders {};
template <class Data>
struct ResponseBodies {
  std::vector<Data> data;
};
template <class Data>
struct ServerResponse {
  std::int32_t version = 0;
  std::vector<ResponseHeaders> headers;
  std::vector<ResponseBodies<Data>> bodies;
};

// Reads the members of one answer record, remembering the first problem.
class FieldReader final {
 public:
  // `record` is null for a record the answer lacks: every member reads as absent then.
  FieldReader(const nlohmann::json* record, std::string path);

  std::optional<std::string> Text(const char* name);
  std::int32_t Int32(const char* name);
  std::int64_t Int64(const char* name);
  bool Bool(const char* name);
  // A nested record: none when absent or null (its members then read as absent).
  FieldReader Record(const char* name);
  // The items of an array member (none when absent or null), each checked to be an object.
  std::vector<FieldReader> Records(const char* name);

  bool ok() const { return problem_->empty(); }
  const std::string& problem() const { return *problem_; }

 private:
  FieldReader(const nlohmann::json* record, std::string path, std::shared_ptr<std::string> problem);
  // The member, or none when absent or null; a member of another type is a problem.
  const nlohmann::json* Member(const char* name, bool (*isType)(const nlohmann::json&),
                               const char* expected);
  void Fail(const std::string& text);

  const nlohmann::json* record_;
  std::string path_;
  std::shared_ptr<std::string> problem_;  // shared with the readers of nested records
};

// Compact UTF-8 text of a JSON value (bytes that are not UTF-8 are written as U+FFFD).
std::string CompactText(const OrderedJson& value);

// The request envelope of an operation: one body with its name and one data record.
template <class Data>
ServerRequest<Data> MakeRequest(std::string_view targetURI, Data data) {
  ServerRequest<Data> r;
  r.bodies.resize(1);
  r.bodies[0].targetURI = std::string(targetURI);
  r.bodies[0].data.push_back(std::move(data));
  return r;
}

// The envelope as JSON text; data records write themselves with `OrderedJson ToJson() const`.
template <class Data>
std::string WriteRequest(const ServerRequest<Data>& request) {
  OrderedJson bodies = OrderedJson::array();
  for (const RequestBodies<Data>& b : request.bodies) {
    OrderedJson body = OrderedJson::object();
    body["targetURI"] = b.targetURI;
    body["responseURI"] = b.responseURI;
    OrderedJson data = OrderedJson::array();
    for (const Data& d : b.data) data.push_back(d.ToJson());
    body["data"] = std::move(data);
    bodies.push_back(std::move(body));
  }
  OrderedJson envelope = OrderedJson::object();
  envelope["version"] = request.version;
  envelope["headers"] = OrderedJson::array();
  for (std::size_t i = 0; i < request.headers.size(); ++i) {
    envelope["headers"].push_back(OrderedJson::object());
  }
  envelope["bodies"] = std::move(bodies);
  return CompactText(envelope);
}

// The first data record of the first body of an answer, and the envelope's version (0 when it
// is not a 32-bit number: nothing reads it). False, with the reason, when the text is no JSON, is
// not an object, or has no body or no data record.
bool ReadAnswerRecord(std::string_view text, nlohmann::json& record, std::int32_t& version,
                      std::string* error);

// Reads an answer into `out` with the record reader `Data::Read(FieldReader&, Data&)`: the
// envelope's version and the first data record of the first body. False with the reason when
// the answer cannot be read.
template <class Data>
bool ReadResponse(std::string_view text, ServerResponse<Data>& out, std::string* error) {
  nlohmann::json record;
  std::int32_t version = 0;
  if (!ReadAnswerRecord(text, record, version, error)) return false;
  FieldReader fields(&record, "bodies[0].data[0]");
  Data data;
  Data::Read(fields, data);
  if (!fields.ok()) {
    if (error) *error = fields.problem();
    return false;
  }
  out = ServerResponse<Data>{};
  out.version = version;
  out.bodies.resize(1);
  out.bodies[0].data.push_back(std::move(data));
  return true;
}

// A text member as a request writes it: a text without a value is written as null.
inline OrderedJson TextValue(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

}  // namespace Tovana::Network
