// What the REST client's tests share: an engine over a small content folder whose home scene
// holds the integration host with its REST client (as the game's does), the deployment's hosts,
// an HTTP client of the test's choice, and a recorder of what each hub publishes.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Register.h"
#include "integration/Vilmo.h"
#include "network/Deployment.h"
#include "network/RestAPI.h"
#include "tests/support/TempContent.h"

namespace nettest {

using Tovana::Vilmo;
using Tovana::Network::RestAPI;

inline constexpr const char* kUuid = "31d50910-a8bf-48e5-8d11-8b548de902d8";

// The host object's fields in the home scene.
struct HostScene {
  int platform = 1;  // MOBILE
  int network = 1;   // ENABLED
  int server = 0;    // PRODUCTION
  std::string uuid = kUuid;
  std::string gameVersion = "1.0.0";
  bool withRestClient = true;
  // Other components of the home scene, as JSON objects of the scene format.
  std::vector<nlohmann::json> extraObjects;
};

inline std::string HomeSceneJson(const HostScene& h) {
  nlohmann::json host = {{"name", "Vilmo"},
                         {"components",
                          {{{"type", "Vilmo"},
                            {"fields",
                             {{"platformEditor", h.platform},
                              {"networkServicesEditor", h.network},
                              {"gameVersion", h.gameVersion}}}}}}};
  if (h.withRestClient) {
    host["components"].push_back(
        {{"type", "RestAPI"},
         {"fields", {{"serverMobileEditor", h.server}, {"uuidEditor", h.uuid}}}});
  }
  nlohmann::json objects = nlohmann::json::array({host});
  for (const auto& o : h.extraObjects) objects.push_back(o);
  return nlohmann::json{{"objects", objects}}.dump(2);
}

class NetworkHarness {
 public:
  // The engine over a fresh content folder; the home scene is not loaded yet (StartHome).
  explicit NetworkHarness(const HostScene& host = {}, Tovana::Network::Deployment deployment = {}) {
    Vilmo::ResetForTests();
    RestAPI::ResetForTests();
    if (deployment.productionHost.empty()) deployment.productionHost = "prod.example:8443";
    if (deployment.testHost.empty()) deployment.testHost = "test.example";
    if (deployment.metricSigningConstant == 0) deployment.metricSigningConstant = 1576307242;
    Tovana::Network::Deployment::Install(deployment);
    content_.Write(
        "scenes/0 Startup.json",
        R"({"objects":[{"name":"VilmoStartup","components":[{"type":"VilmoStartup"}]}]})");
    content_.Write("scenes/1 Home.json", HomeSceneJson(host));
    content_.Write("scenes/2 Game.json", R"({"objects":[{"name":"Nothing"}]})");
    engine::Engine::Options o;
    o.contentDir = content_.dir();
    o.buildList = {"0 Startup", "1 Home", "2 Game"};
    engine_ = std::make_unique<engine::Engine>(o);
    RegisterIntegrationTypes();
  }
  ~NetworkHarness() {
    engine_.reset();
    Vilmo::ResetForTests();
    RestAPI::ResetForTests();
    Tovana::Network::Deployment::Install({});
  }

  engine::Engine& engine() { return *engine_; }
  engine::World& world() { return engine_->world(); }
  engine::Services& services() { return engine_->services(); }
  void Step() { engine_->Step(1.0f / 60, {}); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Steps until `done` holds; false after maxFrames.
  bool Until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void Load(const std::string& scene) {
    world().scenes().Load(scene);
    Step();
  }
  void StartHome() { Load("1 Home"); }

 private:
  testsupport::TempContent content_;
  std::unique_ptr<engine::Engine> engine_;
};

// Keeps every payload a hub publishes while it lives.
template <class Hub>
class Published final {
 public:
  Published() {
    Hub::AddEventListener(typename Hub::Type{}, typename Hub::Listener(this, [this](const auto& r) {
                            responses.push_back(r);
                          }));
  }
  ~Published() {
    if (Hub::Live()) {
      Hub::RemoveEventListener(typename Hub::Type{}, typename Hub::Listener(this, nullptr));
    }
  }
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;
  std::vector<typename Hub::Response> responses;
  std::size_t size() const { return responses.size(); }
  const typename Hub::Response& operator[](std::size_t i) const { return responses.at(i); }
  const typename Hub::Response& last() const { return responses.back(); }
};

}  // namespace nettest
