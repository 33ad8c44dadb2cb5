// The fourteen REST operations of the six services, with the semantics a real service has:
// tokens that live for a set time, sign-in under a token with slowed-down failures, saved states
// per account and slot, ranks with a credit, signed counter increments, the server's time and
// the application configuration. Each operation reads its request's data record and makes the
// answer's data record; one transaction per operation (a sign-in checks the password between a
// read and a write transaction, so no lock is held while Argon2 works).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Crypto.hpp"
#include "Database.hpp"
#include "Envelope.hpp"
#include "LoginThrottle.hpp"

namespace devportal {

struct PortalSettings {
  std::vector<std::string> appUuids;  // the applications createToken knows
  std::int64_t tokenLifeMs = 3600 * 1000;
  std::int64_t loginDelayMs = 500;
  std::int32_t signingConstant = 0;
  std::string publicUrl;  // https://HOST:PORT, for the application configuration
  std::int32_t maxSlots = 10;
};

struct Answer {
  int httpStatus = 200;
  nlohmann::ordered_json record;  // the data record of a 200 answer
  std::string problem;            // the text of any other answer
  std::string note;               // what the log adds about the outcome; never a secret
};

// UUIDs compare in lower case without the optional braces.
std::string normalizedUuid(std::string_view uuid);

enum class AccountCreation { Created, Taken, Failed };
// Adds an account with an Argon2id hash of the password (never the password itself).
AccountCreation createAccount(Database& db, PasswordHasher& hasher, std::string_view nick,
                              std::string_view password);

class Portal final {
 public:
  Portal(Database& db, PasswordHasher& hasher, PortalSettings settings);

  // Whether a service of this path name exists ("Token", "AppState", ...).
  static bool knownService(std::string_view service);
  // Whether the service has an operation of this name (its targetURI).
  static bool knownOperation(std::string_view service, std::string_view operation);
  // Runs the operation named by the request's targetURI on the service; 400 when the service has
  // no such operation or the data record's members do not have their types.
  Answer run(std::string_view service, const Request& request);

  void stop() { throttle.stop(); }

 private:
  using Handler = Answer (Portal::*)(const nlohmann::json& data);
  struct Operation {
    std::string_view service;
    std::string_view name;
    Handler handler;
  };
  static const Operation kOperations[];

  Answer createToken(const nlohmann::json& data);
  Answer getStatus(const nlohmann::json& data);
  Answer killToken(const nlohmann::json& data);
  Answer login(const nlohmann::json& data);
  Answer getAppStates(const nlohmann::json& data);
  Answer saveAppState(const nlohmann::json& data);
  Answer loadAppState(const nlohmann::json& data);
  Answer removeAppState(const nlohmann::json& data);
  Answer getRanking(const nlohmann::json& data);
  Answer saveRank(const nlohmann::json& data);
  Answer getCounter(const nlohmann::json& data);
  Answer incrementCounter(const nlohmann::json& data);
  Answer getServerStatus(const nlohmann::json& data);
  Answer getAppConfig(const nlohmann::json& data);

  Database& db;
  PasswordHasher& hasher;
  PortalSettings settings;
  LoginThrottle throttle;
};

}  // namespace devportal
