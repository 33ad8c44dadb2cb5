// The integration layer's part of the startup scene: tells the web container that the app has
// started, and takes the page's sound mute while the startup scene is shown.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneManager.h"

namespace Tovana {

class VilmoStartup final : public engine::Component {
 public:
  // Stores the active scene, then calls VeltAppReady.
  void OnCreate() override;

  static void Reflect(engine::TypeBuilder<VilmoStartup>& t);
  // Lets tests read the traces of every startup component, which nothing in the program turns on.
  static void SetVerboseForTests(bool on) { verboseForTests_ = on; }

 private:
  // Only in the startup scene (build index 0).
  void VeltAppReady();
  // Called by the web container by name.
  void SoundMute(std::string value);
  void Trace(std::string_view message) const;

  engine::SceneInfo scene;
  bool verbose = false;
  static inline bool verboseForTests_ = false;
};

}  // namespace Tovana
