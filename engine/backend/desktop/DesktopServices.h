// The desktop's services: the user's preference file, application control by minimising the
// window, and opening addresses with the desktop's own opener.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/services/Services.h"

namespace engine::desktop {

class DesktopWindow;

// The user's preference store: $XDG_CONFIG_HOME/<appFolder>/preferences.json (or `path` when
// given), with the window size that earlier versions kept in window.json beside it taken over
// (that file is left as it is). Where no
// configuration folder can be named, the values are kept for this run only (logged).
std::unique_ptr<PreferenceStore> OpenUserPreferences(std::string_view appFolder,
                                                     std::string path = {});

// Installs the services that stand on the window (application control) and the browser opener
// while it lives, and puts the defaults back after.
class ScopedDesktopServices final {
 public:
  ScopedDesktopServices(Services& services, DesktopWindow& window);
  ~ScopedDesktopServices();
  ScopedDesktopServices(const ScopedDesktopServices&) = delete;
  ScopedDesktopServices& operator=(const ScopedDesktopServices&) = delete;

 private:
  Services& services_;
};

}  // namespace engine::desktop
