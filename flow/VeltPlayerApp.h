// The scene registry of the application (the four scenes by name, the previously loaded scene)
// and the application's exit action, which sends it to the background.
#pragma once

#include <optional>
#include <string>

#include "engine/core/World.h"

class VeltPlayerApp final {
 public:
  // What this build targets.
  static constexpr bool MobilePlatform = true;
  static constexpr bool WebGLPlatform = false;
  static constexpr bool StandalonePlatform = false;

  class Scenes final {
   public:
    class Scene final {
     public:
      explicit Scene(std::string name);
      const std::string& Name() const { return name_; }
      operator const std::string&() const { return name_; }  // NOLINT: a scene reads as its name
      // Loads the scene by name, replacing the current one at the start of the next frame.
      void Load() const;
      std::shared_ptr<engine::SceneLoadOperation> LoadAsync(bool allowSceneActivation) const;
      // True when the scene loaded before the current one is this one.
      bool WasPrevious() const;

     private:
      std::string name_;
    };

    static const Scene& Startup();
    static const Scene& Home();
    static const Scene& Game();
    static const Scene& Final();
    static const std::optional<std::string>& PreviouslyLoaded();

    static void OnSceneLoaded(const engine::SceneInfo& scene, engine::SceneLoadMode mode);
    static void LoadNextScene();
    static void RestartCurrentScene();
  };

  // Sends the application to the background; false (with the reason) when the platform's
  // bridge is missing or the call failed.
  static bool Exit(std::string* error = nullptr);

  // Connects SceneLoadHook to the platform's hook after the first scene load.
  static void InstallHooks(engine::SceneManager& scenes);
  // Back to the state of a fresh start (a new run; tests).
  static void ResetForTests();

 private:
  static void SceneLoadHook();
};
