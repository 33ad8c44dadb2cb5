// The values the game's deployment shares with this portal: the application UUID the portal
// knows when none is named, and the signing constant of metric increments. They live here, in one
// place, until the game's content carries a deployment file of its own with the same values.
#pragma once

#include <cstdint>
#include <string_view>

namespace devportal {

inline constexpr std::string_view kDefaultAppUuid = "31d50910-a8bf-48e5-8d11-8b548de902d8";

// Combined with the session ticket (exclusive or) and the increment to sign a counter increment.
inline constexpr std::int32_t kDefaultSigningConstant = 1576307242;

// What the application configuration answers about the application.
inline constexpr std::string_view kApplicationName = "Pexeso";
inline constexpr std::string_view kApplicationVersion = "1.0.0";

}  // namespace devportal
