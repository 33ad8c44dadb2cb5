// The services' guard, addresses and the HTTP side of the request cycle.
#include "network/Service.h"

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "integration/Vilmo.h"
#include "network/RestAPI.h"

namespace Tovana::Network {

// Callers return on false before they reach Send, so a refused call publishes nothing on its hub.
bool Service::Guard(std::string_view message) {
  if (Vilmo::NetworkServices() == Vilmo::NetworkServicesStatus::ENABLED) return true;
  engine::Log::Error(message);
  return false;
}

std::string Service::Address(std::string_view pathName) { return RestAPI::ServiceUrl(pathName); }

// Both strings are taken by value and moved into the request. Cycle awaits the handle returned
// here.
engine::HttpRequestHandle Service::Post(std::string address, std::string requestText) {
  engine::HttpRequest request;
  request.url = std::move(address);
  request.body = std::move(requestText);
  request.headerName = "Content-Type";
  request.headerValue = "application/json";
  return engine::Engine::Current().services().http().Post(std::move(request));
}

// Cycle comes here for two failures, a text that Response rejects and a record that Decide
// refuses; `why` holds the reason from whichever failed.
void Service::LogUnreadable(std::string_view targetURI, const std::string& why) {
  engine::Log::Error(engine::Format("The answer to {0} cannot be used ({1}); nothing is published.",
                                    targetURI, why));
}

}  // namespace Tovana::Network
