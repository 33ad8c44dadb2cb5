// An HTTPS client for the portal's tests and benchmark.
#include "HttpsClient.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

namespace devportal::testing {
namespace {

// Sends HTTPS requests through one libcurl handle and gathers status, headers, body, timing and
// error text into an HttpsAnswer. The handle lives as long as the client, so connections can be
// reused, while request sets its options afresh for each call. This callback receives both body
// and header data, appending to the string given as target; returning less than it was handed
// would make libcurl abort the transfer. requestEnvelope and answerRecord wrap and unwrap the JSON
// around one data record, and call combines the former with a POST.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string HttpsAnswer::header(std::string_view name) const {
  std::size_t start = 0;
  while (start < headers.size()) {
    const std::size_t end = headers.find("\r\n", start);
    const std::string_view line(headers.data() + start,
                                (end == std::string::npos ? headers.size() : end) - start);
    const std::size_t colon = line.find(':');
    // Comparing the colon's position with the name's length first rules out longer names and
    // guarantees that std::equal stays inside the line. For "Content-Type: text/html" the colon is
    // at 12, the length of "content-type". The status line "HTTP/1.1 200 OK" has no colon, so it
    // cannot match.
    if (colon == name.size() &&
        std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return {};
}

HttpsClient::HttpsClient(std::string baseUrl, std::string caFile)
    : baseUrl(std::move(baseUrl)), caFile(std::move(caFile)) {
  static std::once_flag globalInit;
  // Global initialisation is shared by the whole process, so call_once runs it a single time even
  // when several threads create clients.
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl = curl_easy_init();
}

HttpsClient::~HttpsClient() {
  // The handle goes first because its options may still point at the resolve list.
  curl_easy_cleanup(curl);
  curl_slist_free_all(resolve);
}

void HttpsClient::resolveAs(const std::string& hostName, int port) {
  curl_slist_free_all(resolve);
  resolve =
      curl_slist_append(nullptr, (hostName + ":" + std::to_string(port) + ":127.0.0.1").c_str());
  baseUrl = "https://" + hostName + ":" + std::to_string(port);
}

HttpsAnswer HttpsClient::request(std::string_view method, std::string_view path,
                                 std::string_view body, std::string_view contentType) {
  HttpsAnswer answer;
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string url = baseUrl + std::string(path);
  curl_slist* headers = nullptr;
  if (!contentType.empty()) {
    headers = curl_slist_append(headers, ("Content-Type: " + std::string(contentType)).c_str());
  }
  // A header name without a value removes that header. libcurl may otherwise add "Expect:
  // 100-continue" to larger posts and wait for the server's go-ahead, which would distort the
  // timing.
  headers = curl_slist_append(headers, "Expect:");
  const std::string methodText(method);

  // Clears the options of the previous request, so a GET after a POST does not inherit its body,
  // but keeps open connections. It also drops a pointer to a list that resolveAs has since freed.
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  // Without this a CA directory built into libcurl could be consulted beside caFile.
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 60000L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (resolve) curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  if (methodText == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy this data, so body must stay alive until curl_easy_perform returns.
    // The explicit size is needed because a string_view need not end in NUL and may contain one.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (methodText != "GET") {
    // Changes the method word alone; body is sent for POST and ignored here.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, methodText.c_str());
  }

  const auto start = std::chrono::steady_clock::now();
  answer.result = curl_easy_perform(curl);
  // Covers the whole transfer, including connecting and the TLS handshake when no open connection
  // could be reused.
  answer.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  const char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    answer.contentType = type;
  }
  if (answer.result != CURLE_OK) {
    answer.error = errorText[0] ? errorText : curl_easy_strerror(answer.result);
  }
  // errorText lives on this stack frame, while the handle outlives it.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);
  return answer;
}

HttpsAnswer HttpsClient::call(std::string_view service, std::string_view operation,
                              const nlohmann::ordered_json& data) {
  return post("/rest/" + std::string(service) + "/amfJson",
              requestEnvelope(operation, data).dump());
}

nlohmann::ordered_json requestEnvelope(std::string_view operation,
                                       const nlohmann::ordered_json& data) {
  nlohmann::ordered_json body;
  body["targetURI"] = operation;
  body["responseURI"] = "/1";
  // The explicit array() wraps data in a one-element array even when data is itself an array.
  body["data"] = nlohmann::ordered_json::array({data});
  nlohmann::ordered_json envelope;
  envelope["version"] = 3;
  envelope["headers"] = nlohmann::ordered_json::array();
  envelope["bodies"] = nlohmann::ordered_json::array({body});
  return envelope;
}

nlohmann::ordered_json answerRecord(const HttpsAnswer& answer) {
  // With exceptions switched off, malformed text gives a discarded value, so a body that is not
  // JSON, such as an HTML error page, ends as null like every other unexpected shape below.
  const auto envelope = nlohmann::ordered_json::parse(answer.body, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return nullptr;
  const auto bodies = envelope.find("bodies");
  if (bodies == envelope.end() || !bodies->is_array() || bodies->empty()) return nullptr;
  const auto data = (*bodies)[0].find("data");
  if (data == (*bodies)[0].end() || !data->is_array() || data->empty()) return nullptr;
  return (*data)[0];
}

}  // namespace devportal::testing
