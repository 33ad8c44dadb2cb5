// The back-button watcher.
#include "toolkit/back/AndroidBackEvent.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "flow/VeltPlayerApp.h"

namespace KopLib::AndroidBack {

// Turns a press of Escape into one action. OnFrame filters by key and platform, then
// InvokeEventAction either leaves the application or calls the event's listeners, never both. A
// failed exit is logged as a warning and the listeners are still not called.
void AndroidBackEvent::InvokeEventAction() {
  if (justExitTheApp) {
    std::string error;
    // Nothing throws here: a platform without the bridge only says why.
    if (!VeltPlayerApp::Exit(&error))
      engine::Log::Warning("Back button: leaving the application failed: " + error);
    return;
  }
  onAndroidBackButtonDown.Invoke();
}

void AndroidBackEvent::OnFrame() {
  // The key is tested first, so the platform matters only in a frame with a press.
  if (!engine::Input::GetKeyDown(engine::Key::Escape)) return;
  if (engine::Application::platform() == engine::Platform::Android || escOnAnyPlatform)
    InvokeEventAction();
}

// The strings are the names under which content files refer to these members, so renaming one
// breaks existing scenes.
void AndroidBackEvent::Reflect(engine::TypeBuilder<AndroidBackEvent>& t) {
  t.Field("escOnAnyPlatform", &AndroidBackEvent::escOnAnyPlatform)
      .Field("shiftEscInEditor", &AndroidBackEvent::shiftEscInEditor)
      .Field("justExitTheApp", &AndroidBackEvent::justExitTheApp)
      .Field("onAndroidBackButtonDown", &AndroidBackEvent::onAndroidBackButtonDown)
      .Op("InvokeEventAction", &AndroidBackEvent::InvokeEventAction);
}

void RegisterAndroidBackTypes() { engine::RegisterComponent<AndroidBackEvent>("AndroidBackEvent"); }

}  // namespace KopLib::AndroidBack
