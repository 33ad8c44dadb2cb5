// The desktop's services.
#include "engine/backend/desktop/DesktopServices.h"

#include <SDL.h>

#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/backend/desktop/FilePreferenceStore.h"
#include "engine/backend/desktop/WindowSettings.h"
#include "engine/core/Log.h"

namespace engine::desktop {

namespace {

// "Go to the background" on the desktop: the window is minimised.
class WindowActivity final : public AppActivity {
 public:
  explicit WindowActivity(DesktopWindow& window) : window_(window) {}
  bool MoveTaskToBack(bool, std::string*) override {
    window_.Minimize();
    Log::Info("Application moved to the background.");
    return true;
  }

 private:
  DesktopWindow& window_;
};

class WindowAppControl final : public AppControl {
 public:
  explicit WindowAppControl(DesktopWindow& window) : window_(window) {}
  std::unique_ptr<AppActivity> CurrentActivity(std::string*) override {
    return std::make_unique<WindowActivity>(window_);
  }

 private:
  DesktopWindow& window_;
};

// SDL hands the address to xdg-open in a child process and never waits for the browser, so
// success means only that the request was handed on.
class SdlBrowser final : public BrowserOpener {
 protected:
  bool OpenChecked(const std::string& url, std::string* error) override {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
  }
};

}  // namespace

std::unique_ptr<PreferenceStore> OpenUserPreferences(std::string_view appFolder, std::string path) {
  if (path.empty()) path = UserConfigPath(appFolder, "preferences.json");
  if (path.empty()) {
    Log::Warning(
        "Neither XDG_CONFIG_HOME nor HOME names a configuration folder: the preferences are kept "
        "for this run only.");
    return std::make_unique<MemoryPreferenceStore>();
  }
  // Earlier versions kept the window size in window.json beside it.
  const std::size_t slash = path.rfind('/');
  const std::string legacy =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "window.json";
  auto store = std::make_unique<FilePreferenceStore>(std::move(path));
  ImportLegacyWindowSettings(*store, legacy);
  return store;
}

ScopedDesktopServices::ScopedDesktopServices(Services& services, DesktopWindow& window)
    : services_(services) {
  services_.SetAppControl(std::make_unique<WindowAppControl>(window));
  services_.SetBrowser(std::make_unique<SdlBrowser>());
}

ScopedDesktopServices::~ScopedDesktopServices() {
  services_.SetAppControl(nullptr);
  services_.SetBrowser(nullptr);
}

}  // namespace engine::desktop
