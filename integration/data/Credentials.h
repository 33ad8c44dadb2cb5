// A child's account: the nickname and the password.
#pragma once

#include <string>

namespace Tovana::Network::Data {

struct Credentials {
  std::string user;
  std::string password;

  // Both the nickname and the password are given.
  bool Validate() const { return !user.empty() && !password.empty(); }
};

}  // namespace Tovana::Network::Data
