// Runs the real game headless for a test: the engine with the content pack of this build, the
// system's types, the scene registry, the headless backend for scripted input, and a recording
// audio device.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "app/SystemSetup.h"
#include "engine/audio/RecordingAudioDevice.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/runtime/Engine.h"
#include "flow/VeltPlayerApp.h"
#include "game/GameController.h"

namespace testsupport {

// The content pack of this build (tests get it from ctest's environment).
inline std::string ContentDir() {
  const char* d = std::getenv("PAIRS_CONTENT_DIR");
  return d && *d ? d : "build/content";
}

// The system's process-wide state (the game's progress, the scene registry) as at program start.
// The engine's own (clock, input, random generator, assets, pointer, change counter) starts over
// with each new engine.
inline void ResetSystemState() {
  GameController::ResetForTests();
  VeltPlayerApp::ResetForTests();
}

// The engine of a fresh run with the system registered and this build's content; process-wide
// state starts as at program start.
inline std::unique_ptr<engine::Engine> MakeGameEngine(
    std::uint32_t seed, const std::string& contentDir = ContentDir()) {
  ResetSystemState();
  engine::Screen::SetSize(1280, 720);
  engine::Engine::Options o;
  o.contentDir = contentDir;
  o.seed = seed;
  o.buildList = BuildList();
  auto e = std::make_unique<engine::Engine>(o);
  RegisterSystem(*e);
  return e;
}

class GameHarness final {
 public:
  explicit GameHarness(std::uint32_t seed = 1, const std::string& contentDir = ContentDir())
      : engine_(MakeGameEngine(seed, contentDir)),
        backend_(std::make_unique<engine::HeadlessBackend>(*engine_)) {
    // The tests read what played and when.
    engine_->SetAudioDevice(std::make_unique<engine::RecordingAudioDevice>(
        engine::RecordingAudioDevice::kStandardRecord));
  }
  ~GameHarness() {
    backend_.reset();
    engine_.reset();
    ResetSystemState();
  }

  engine::Engine& engine() { return *engine_; }
  engine::World& world() { return engine_->world(); }
  engine::HeadlessBackend& input() { return *backend_; }

  // Asks for a scene (by name, or the first one of the build) and runs the frame that loads it.
  void Load(const std::string& scene) {
    world().scenes().Load(scene);
    Step();
  }
  void Start() {
    world().scenes().Load(0);
    Step();
  }
  void Step() { backend_->Step(); }
  void Frames(int n) { backend_->RunFrames(n); }
  void Seconds(float s) { backend_->RunSeconds(s); }
  bool Until(const std::function<bool()>& done, float maxSeconds = 30) {
    return backend_->RunUntil(done, static_cast<int>(maxSeconds * 60));
  }
  std::string Scene() { return world().scenes().activeScene().name; }

  // Taps what a child sees at a world point (a card, a button).
  void TapAt(const engine::Transform& t) { backend_->TapWorld(t.position()); }
  template <class T>
  T* Find(bool includeInactive = false) {
    return world().FindFirst<T>(includeInactive);
  }

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::HeadlessBackend> backend_;
};

}  // namespace testsupport
