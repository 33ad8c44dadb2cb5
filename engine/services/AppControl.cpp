// Application control provider.
#include "engine/services/AppControl.h"

namespace engine {

namespace {
// Keeps one process-wide provider, created empty on first use: Install replaces it, and
// CurrentActivity calls it or, while it is empty, returns null with a reason.
AppControl::Provider& P() {
  static AppControl::Provider p;
  return p;
}
}  // namespace

std::unique_ptr<AppActivity> AppControl::CurrentActivity(std::string* error) {
  if (!P()) {
    if (error) *error = "no application bridge on this platform";
    return nullptr;
  }
  return P()(error);
}

void AppControl::Install(Provider provider) { P() = std::move(provider); }

}  // namespace engine
