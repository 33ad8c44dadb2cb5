// Small text helpers of the portal: UTF-8 checks, HTML escaping, form decoding, the rules for
// nicknames and passwords, and the loopback test of a peer address.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devportal {

bool isValidUtf8(std::string_view text);
// Code points of valid UTF-8 text.
std::size_t codePointCount(std::string_view text);

std::string htmlEscape(std::string_view text);

// An application/x-www-form-urlencoded body; a repeated name keeps its last value. Nothing that
// fails to decode (a broken %-escape) is kept.
std::map<std::string, std::string> parseForm(std::string_view body);

// Limits of an account's nickname and password, shared by the registration page and add-user.
inline constexpr std::size_t kNicknameMinChars = 3;
inline constexpr std::size_t kNicknameMaxChars = 20;
inline constexpr std::size_t kPasswordMinChars = 6;
inline constexpr std::size_t kPasswordMaxChars = 128;

// Why a nickname typed on the registration page is refused (a Czech sentence for the parent),
// or nothing when it is fine: 3 to 20 letters, digits, spaces, '.', '_' or '-', starting with a
// letter or digit; letters beyond ASCII (Czech ones) are taken as they come.
std::optional<std::string> nicknameProblem(std::string_view nick);
std::optional<std::string> passwordProblem(std::string_view password);

// The looser rule of the command line's add-user: 1 to 64 code points of UTF-8 without control
// characters, so that any nickname a test needs can be made.
bool isAcceptableStoredNickname(std::string_view nick);

// Whether a peer address as the HTTP server reports it (IPv4, IPv6 or IPv4-mapped IPv6) is on the
// loopback network.
bool isLoopbackAddress(std::string_view address);

}  // namespace devportal
