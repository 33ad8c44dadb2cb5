// The integration host's settings: the form of service address, whether network services may
// run, the game's version, and the long-lived host and its REST client, read by the rest of the
// integration layer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Tovana::Network {
class RestAPI;
}

namespace Tovana {

class Vilmo final : public engine::Component {
 public:
  enum class TargetPlatform : std::int32_t { WEBGL = 0, MOBILE = 1 };
  enum class NetworkServicesStatus : std::int32_t { DISABLED = 0, ENABLED = 1 };

  // Version of the integration layer.
  static inline const std::string templateVersion = "4.3.2";
  // Set with the scene object; copied into Platform and NetworkServices when the host starts.
  TargetPlatform platformEditor = TargetPlatform::WEBGL;
  NetworkServicesStatus networkServicesEditor = NetworkServicesStatus::DISABLED;
  // Added to every analytics event.
  std::string gameVersion = "1.0.0";

  // The long-lived host, set when it first starts in the home scene.
  static inline engine::Ref<Vilmo> instance;
  // The REST client on the host's scene object.
  static inline engine::Ref<Network::RestAPI> restApi;

  // Which form of service address the REST client uses; a setting, not a detection.
  static TargetPlatform Platform() { return platform_; }
  // Whether any network service may run.
  static NetworkServicesStatus NetworkServices() { return networkServices_; }

 private:
  static inline bool verbose = false;
  static inline TargetPlatform platform_ = TargetPlatform::WEBGL;
  static inline NetworkServicesStatus networkServices_ = NetworkServicesStatus::DISABLED;
};

}  // namespace Tovana
