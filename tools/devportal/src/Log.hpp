// The portal's log: one line per event on standard error, never a password or a whole token.
#pragma once

#include <string>
#include <string_view>

namespace devportal::log {

// Request lines are left out when quiet; warnings and errors are always written.
void setQuiet(bool quiet);
bool quiet();

void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);

// A token as it may appear in the log: its first four characters and its length.
std::string token(std::string_view token);

}  // namespace devportal::log
