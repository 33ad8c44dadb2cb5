// What the portal's tests share: a portal started per test (as a child process) and an HTTPS
// client verifying it against its CA, with short forms of the calls most tests make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Deployment.hpp"
#include "HttpsClient.hpp"
#include "PortalProcess.hpp"

namespace devportal::testing {

using Json = nlohmann::ordered_json;

class PortalTest : public ::testing::Test {
 protected:
  // Starts the portal with these extra serve arguments; a fatal failure when it does not start.
  void start(const std::vector<std::string>& args = {}) {
    std::string error;
    portal = PortalProcess::start(args, error);
    ASSERT_TRUE(portal) << error;
    https = std::make_unique<HttpsClient>(portal->url(), portal->caFile());
  }

  std::unique_ptr<HttpsClient> newClient() const {
    return std::make_unique<HttpsClient>(portal->url(), portal->caFile());
  }

  // The data record of a 200 answer; null (and a test failure) otherwise.
  static Json recordOf(const HttpsAnswer& answer) {
    EXPECT_EQ(answer.result, CURLE_OK) << answer.error;
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answerRecord(answer);
  }

  Json call(HttpsClient& client, std::string_view service, std::string_view operation,
            const Json& data) {
    return recordOf(client.call(service, operation, data));
  }
  Json call(std::string_view service, std::string_view operation, const Json& data) {
    return call(*https, service, operation, data);
  }

  static Json createTokenData(std::string_view uuid = kDefaultAppUuid) {
    return Json{{"appUuid", uuid},
                {"posterEnabled", false},
                {"closeButtonEnabled", false},
                {"controllerEnabled", false}};
  }

  std::string createToken(HttpsClient& client) {
    const Json record = call(client, "Token", "createToken", createTokenData());
    if (!record.is_object() || !record["flashvars"].contains("token")) {
      ADD_FAILURE() << "no token in " << record.dump();
      return {};
    }
    return record["flashvars"]["token"].get<std::string>();
  }
  std::string createToken() { return createToken(*https); }

  Json login(HttpsClient& client, const std::string& token, const std::string& nick,
             const std::string& password) {
    return call(client, "Token", "login",
                Json{{"token", token}, {"login", nick}, {"password", password}});
  }
  Json login(const std::string& token, const std::string& nick, const std::string& password) {
    return login(*https, token, nick, password);
  }

  // A new account and a token signed in as it.
  std::string signedInToken(HttpsClient& client, const std::string& nick,
                            const std::string& password = "heslo-123") {
    EXPECT_TRUE(portal->addUser(nick, password));
    const std::string token = createToken(client);
    EXPECT_EQ(login(client, token, nick, password)["status"], "OK");
    return token;
  }
  std::string signedInToken(const std::string& nick, const std::string& password = "heslo-123") {
    return signedInToken(*https, nick, password);
  }

  std::int32_t sessionTicket(const std::string& token) {
    return call("AppConfig", "getAppConfig", Json{{"token", token}})["flashvars"]["sessionTicket"]
        .get<std::int32_t>();
  }

  std::unique_ptr<PortalProcess> portal;
  std::unique_ptr<HttpsClient> https;
};

// The request signature of a counter increment, as the game works it out.
inline std::int32_t signatureFor(std::int32_t ticket, std::int32_t increment) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kDefaultSigningConstant ^ ticket) +
                                   static_cast<std::uint32_t>(increment));
}

}  // namespace devportal::testing
