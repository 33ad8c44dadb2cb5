// The remembered window settings: their text, their key in the preference store, and taking over
// the file earlier versions kept them in.
#include "engine/backend/desktop/WindowSettings.h"

#include <nlohmann/json.hpp>

#include "engine/backend/desktop/FilePreferenceStore.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {
// The old file held one small JSON object; anything larger is not it.
constexpr std::size_t kMaxLegacyFileBytes = 64 * 1024;
}  // namespace

std::string FormatWindowSettings(const WindowSettings& settings) {
  nlohmann::ordered_json j;
  j["width"] = settings.width;
  j["height"] = settings.height;
  j["fullscreen"] = settings.fullscreen;
  return j.dump();
}

bool ParseWindowSettings(std::string_view text, WindowSettings& out) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  auto width = j.find("width");
  auto height = j.find("height");
  if (width == j.end() || height == j.end() || !width->is_number_integer() ||
      !height->is_number_integer()) {
    return false;
  }
  long long w = width->get<long long>(), h = height->get<long long>();
  if (w < kMinWindowSide || h < kMinWindowSide || w > 65535 || h > 65535) return false;
  WindowSettings s;
  s.width = static_cast<int>(w);
  s.height = static_cast<int>(h);
  auto fullscreen = j.find("fullscreen");
  if (fullscreen != j.end() && fullscreen->is_boolean()) s.fullscreen = fullscreen->get<bool>();
  out = s;
  return true;
}

bool LoadWindowSettings(const PreferenceStore& store, WindowSettings& out) {
  std::optional<std::string> text = store.Get(kWindowSettingsKey);
  return text && ParseWindowSettings(*text, out);
}

void SaveWindowSettings(PreferenceStore& store, const WindowSettings& settings) {
  store.Set(kWindowSettingsKey, FormatWindowSettings(settings));
}

bool ImportLegacyWindowSettings(PreferenceStore& store, const std::string& legacyPath) {
  if (legacyPath.empty() || store.Get(kWindowSettingsKey)) return false;
  std::string text, why;
  bool missing = false;
  if (!ReadFileText(legacyPath, text, &why, kMaxLegacyFileBytes, &missing)) {
    if (!missing) {
      Log::Warning(Format("The window size remembered in {0} is not used: {1}", legacyPath, why));
    }
    return false;
  }
  WindowSettings settings;
  // A damaged old file was ignored before too: the window opens at its first-run size.
  if (!ParseWindowSettings(text, settings)) return false;
  SaveWindowSettings(store, settings);
  return true;
}

}  // namespace engine::desktop
