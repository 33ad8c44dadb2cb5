// The child's sign-in credentials kept on the device between runs: the nickname in the plain
// preference store, the password in the platform's protected credential store only.
#pragma once

#include "integration/data/Credentials.h"

namespace Tovana::Data {

class LocalStorage final {
 public:
  // The keys of the two values (the same key in both stores).
  static constexpr const char* kUserKey = "user";
  static constexpr const char* kPasswordKey = "password";

  // Keeps the nickname and the password, and writes both stores to permanent storage at once.
  static void SaveCredentials(const Network::Data::Credentials& credentials);
  // What is kept; empty texts for what is not. A password an older version kept in the plain
  // store is moved into the protected one (and only then removed from the plain store).
  static Network::Data::Credentials LoadCredentials();
  // Empties both values, and writes both stores to permanent storage at once.
  static void ResetCredentials();
};

}  // namespace Tovana::Data
