// The portal's pages, in Czech and self-contained (no outside fonts, styles or scripts): the
// start page and the page on which a parent makes a child's account (nickname, password twice,
// a consent box).
#pragma once

#include <string>
#include <string_view>

#include "Crypto.hpp"
#include "Database.hpp"

namespace devportal {

// Headers every page goes out with: nothing may be loaded from elsewhere, no framing.
inline constexpr const char* kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'; "
    "base-uri 'none'";

std::string homePage(bool webAvailable);
// The empty registration form. formKey is the server's secret the form carries back, so that a
// page elsewhere cannot post accounts into this portal.
std::string registerPage(std::string_view formKey);

struct PageAnswer {
  int status = 200;
  std::string html;
};

// Handles a posted registration form (application/x-www-form-urlencoded): checks the fields,
// makes the account, and answers the page with the outcome.
PageAnswer registerAccount(std::string_view formBody, std::string_view formKey, Database& db,
                           PasswordHasher& hasher);

}  // namespace devportal
