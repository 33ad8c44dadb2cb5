// Watches for the system back button (delivered as the Escape key) and turns each press into a
// call: the configured event's listeners, or leaving the application directly.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace KopLib::AndroidBack {

class AndroidBackEvent final : public engine::Component {
 public:
  // React to Escape on every platform, not only on Android.
  bool escOnAnyPlatform = false;
  // Kept with the configuration; no effect at run time.
  bool shiftEscInEditor = true;
  // On a press, leave the application (VeltPlayerApp::Exit) instead of calling the event.
  bool justExitTheApp = false;
  // Called on a press: configured calls first, then listeners added at run time, each in the
  // order it was added. The screens bind their controller's AndroidBackButtonDown here.
  engine::Event onAndroidBackButtonDown;

  // What a press does; callable directly with the same effect.
  void InvokeEventAction();

  void OnFrame() override;

  static void Reflect(engine::TypeBuilder<AndroidBackEvent>& t);
};

// Registers AndroidBackEvent (once; later calls do nothing).
void RegisterAndroidBackTypes();

}  // namespace KopLib::AndroidBack
