// The window's size and mode remembered between runs, kept as one value ("window") of the
// preference store.
#pragma once

#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace engine::desktop {

// A remembered side shorter than this is a damaged value rather than a wish.
inline constexpr int kMinWindowSide = 160;
inline constexpr std::string_view kWindowSettingsKey = "window";

struct WindowSettings {
  int width = 0, height = 0;  // window size in screen points, when not fullscreen
  bool fullscreen = false;
};

// The value's text: {"width":W,"height":H,"fullscreen":F}, the format window.json had.
std::string FormatWindowSettings(const WindowSettings& settings);
// False (and `out` unchanged) when the text holds no usable size.
bool ParseWindowSettings(std::string_view text, WindowSettings& out);

// False (and `out` unchanged) when the store has no usable settings.
bool LoadWindowSettings(const PreferenceStore& store, WindowSettings& out);
// Sets the value; the caller flushes the store.
void SaveWindowSettings(PreferenceStore& store, const WindowSettings& settings);

// Earlier versions kept the settings in a file of their own (window.json, in the format above).
// Takes usable settings from that file into the store when the store has none, so that the size
// a user had is kept; the file itself is left as it is. True when something was taken.
bool ImportLegacyWindowSettings(PreferenceStore& store, const std::string& legacyPath);

}  // namespace engine::desktop
