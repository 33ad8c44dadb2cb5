// An HTTPS client for the portal's tests and benchmark (libcurl): it trusts the portal's CA file
// alone, verifies peer and host name, and keeps its connection between requests.
#pragma once

#include <curl/curl.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace devportal::testing {

struct HttpsAnswer {
  CURLcode result = CURLE_OK;
  std::string error;  // curl's error text when result is not CURLE_OK
  long status = 0;
  std::string body;
  std::string contentType;
  std::string headers;  // the answer's header lines as received
  double seconds = 0;

  // The value of the first header of this name (any letter case), empty when there is none.
  std::string header(std::string_view name) const;
};

class HttpsClient final {
 public:
  HttpsClient(std::string baseUrl, std::string caFile);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  HttpsAnswer request(std::string_view method, std::string_view path, std::string_view body = {},
                      std::string_view contentType = {});
  HttpsAnswer get(std::string_view path) { return request("GET", path); }
  HttpsAnswer post(std::string_view path, std::string_view body,
                   std::string_view contentType = "application/json") {
    return request("POST", path, body, contentType);
  }
  // One REST operation: the request envelope around `data`, posted to /rest/SERVICE/amfJson.
  HttpsAnswer call(std::string_view service, std::string_view operation,
                   const nlohmann::ordered_json& data);

  // Sends every request to this host name instead (resolved to 127.0.0.1), for host checks.
  void resolveAs(const std::string& hostName, int port);

 private:
  std::string baseUrl;
  std::string caFile;
  CURL* curl;
  curl_slist* resolve = nullptr;
};

// The request envelope: version 3, empty headers, one body with targetURI, responseURI "/1" and
// the one data record.
nlohmann::ordered_json requestEnvelope(std::string_view operation,
                                       const nlohmann::ordered_json& data);
// bodies[0].data[0] of an answer, with the order of its members; null when it has none.
nlohmann::ordered_json answerRecord(const HttpsAnswer& answer);

}  // namespace devportal::testing
