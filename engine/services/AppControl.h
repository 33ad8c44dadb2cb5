// Application control: the platform's way to send the running application to the background.
// The backend installs the provider (desktop: minimise the window; headless: record the call).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

// The platform's handle on the running application (on a phone: its current activity).
class AppActivity {
 public:
  virtual ~AppActivity() = default;
  // Moves the whole task to the background; the application keeps running.
  virtual bool MoveTaskToBack(bool nonRoot, std::string* error) = 0;
};

class AppControl final {
 public:
  using Provider = std::function<std::unique_ptr<AppActivity>(std::string* error)>;
  // Null when no backend has installed a bridge; `error` says why.
  static std::unique_ptr<AppActivity> CurrentActivity(std::string* error);
  static void Install(Provider provider);
};

}  // namespace engine
