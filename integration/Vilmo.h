// The integration host: the anchor of the broadcaster's integration layer in the home scene. On
// its first start there it becomes the one long-lived host, records the platform and whether
// network services run, sets up the REST client on its own scene object, and on the web build
// takes the session data the hosting page supplies. It is also the bridge to that page (the web
// container): it answers the page's calls (sound mute, contest form closed) and offers the calls
// to the page (token, target server, configuration, contest form). Outside the web build the
// calls to the page only trace and answer empty text, and the contest form closes at once.
//
// Its settings are read by the rest of the layer: Platform and restApi by the REST client,
// NetworkServices by every service operation, instance and gameVersion by the tracker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace Tovana::Network {
class RestAPI;
}

namespace Tovana {

class Vilmo final : public engine::Component {
 public:
  enum class TargetPlatform : std::int32_t { WEBGL = 0, MOBILE = 1 };
  enum class NetworkServicesStatus : std::int32_t { DISABLED = 0, ENABLED = 1 };

  // Runs after the components of its scene that have the default order, so that a listener of
  // the REST client's INIT set up in the same scene has subscribed before the host publishes it.
  static constexpr int kExecutionOrder = 1000;

  // Version of the integration layer.
  static inline const std::string templateVersion = "4.3.2";
  // Set with the scene object (the deployment's options may override them); copied into
  // Platform and NetworkServices when the host starts.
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

  // The host's start (only in the home scene, build index 1).
  void OnCreate() override;

  // Asks the web container to show its contest form; outside the web build the form counts as
  // closed at once (CONTEST_FORM_CLOSED is published before this returns).
  static void ShowContestForm(std::int32_t score);
  // The session token, the server group ("TEST" or "PRODUCTION") and the container's
  // configuration (JSON) from the web container; "" outside the web build.
  static std::string GetToken();
  static std::string GetTargetServer();
  static std::string GetAppConfig();

  // Back to the state of a fresh start (a new run; tests).
  static void ResetForTests();
  // Lets tests read the traces, which nothing in the program turns on.
  static void SetVerboseForTests(bool on) { verbose = on; }

  static void Reflect(engine::TypeBuilder<Vilmo>& t);

 private:
  bool DetectSingleton();
  // The deployment's options over this object's scene fields.
  void ApplyDeployment();
  void InitRestAPI();
  void InitWebGL();
  // Called by the web container by name.
  void SoundMute(std::string value);
  void ContestFormClosed();
  static void Trace(std::string_view message);

  static inline bool verbose = false;
  static inline TargetPlatform platform_ = TargetPlatform::WEBGL;
  static inline NetworkServicesStatus networkServices_ = NetworkServicesStatus::DISABLED;
};

// Sets the listener's master volume from a truth text ("true": 0, "false": 1, in any letter
// case); false, changing nothing, for any other text. *volume is the volume now in force.
bool ApplySoundMute(std::string_view value, float* volume);

}  // namespace Tovana
