// The back-button watcher: one call per press, on the right platforms, or leaving the app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/services/Services.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/back/AndroidBackEvent.h"

using namespace engine;
using KopLib::AndroidBack::AndroidBackEvent;

namespace {

// Presses of the Escape key go in through the headless backend, and what the watcher does comes
// out in two places: this list of calls and the backend's count of background requests. The
// fixture loads a scene whose watcher is bound to a component operation by name, then adds a
// listener in code, so one accepted press leaves two entries. Tests set the platform and the
// watcher's flags first, press, run frames and compare. The list outlives a single test, so it is
// emptied in the set-up.
std::vector<std::string> gCalls;

// Stands for a screen controller whose back action the scene binds to the watcher.
class BackTarget final : public Component {
 public:
  void Back() { gCalls.push_back("configured"); }
  static void Reflect(TypeBuilder<BackTarget>& t) { t.Op("Back", &BackTarget::Back); }
};

class AndroidBackEventTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    // The scene text names both component types, so they have to be registered before the scene is
    // loaded.
    KopLib::AndroidBack::RegisterAndroidBackTypes();
    RegisterComponent<BackTarget>("BackTarget");
    gCalls.clear();
    content.Write("scenes/s.json", R"({"objects": [
      {"id": "ctl", "name": "Controller", "components": [{"type": "BackTarget"}]},
      {"name": "Back", "components": [{"type": "AndroidBackEvent", "fields": {
        "onAndroidBackButtonDown": [{"target": "#ctl", "component": "BackTarget", "op": "Back"}]}}]}]})");
    Start({"s"});
    LoadScene("s");
    watcher = Find("Back")->GetComponent<AndroidBackEvent>();
    ASSERT_NE(watcher, nullptr);
    // Added after the load, so the binding from the scene file is called first; the tests expect
    // exactly that order.
    watcher->onAndroidBackButtonDown.AddListener([] { gCalls.push_back("listener"); });
  }

  AndroidBackEvent* watcher = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(AndroidBackEventTest, OnePressCallsOnceOnAndroidOrWhenAnyPlatformIsAsked) {
  struct Case {
    Platform platform;
    bool escOnAnyPlatform;
    bool reacts;
  };
  for (Case c : {Case{Platform::Android, false, true}, Case{Platform::Desktop, false, false},
                 Case{Platform::Desktop, true, true}, Case{Platform::Web, false, false},
                 Case{Platform::Android, true, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "platform " << static_cast<int>(c.platform) << " any " << c.escOnAnyPlatform);
    gCalls.clear();
    Application::SetPlatform(c.platform);
    watcher->escOnAnyPlatform = c.escOnAnyPlatform;
    backend().PressKey(Key::Escape);
    // More frames than one press needs, so that a repeated call in a later frame would show up as
    // extra entries.
    Frames(3);
    EXPECT_EQ(gCalls, c.reacts ? (Calls{"configured", "listener"}) : Calls{});
  }
  // None of the cases sets justExitTheApp, so even an accepted press must not send the application
  // to the background.
  EXPECT_EQ(backend().backgroundRequests(), 0);
}

TEST_F(AndroidBackEventTest, EachPressCountsOnceHoweverLongTheKeyIsHeld) {
  Application::SetPlatform(Platform::Android);
  backend().PressKey(Key::Escape);
  Frame();
  backend().PressKey(Key::Escape);
  Frames(3);
  EXPECT_EQ(gCalls.size(), 4u) << "two presses in two frames, two calls each";
  gCalls.clear();
  backend().KeyDown(Key::Escape);
  // Half a second with the key down still gives a single pair of calls, because a press counts and
  // the held state does not.
  Frames(30);
  backend().KeyUp(Key::Escape);
  Frames(2);
  EXPECT_EQ(gCalls, (Calls{"configured", "listener"}));
}

TEST_F(AndroidBackEventTest, JustExitTheAppLeavesInsteadOfCallingTheEvent) {
  Application::SetPlatform(Platform::Android);
  watcher->justExitTheApp = true;
  backend().PressKey(Key::Escape);
  Frames(3);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(backend().backgroundRequests(), 1);
  watcher->InvokeEventAction();
  EXPECT_EQ(backend().backgroundRequests(), 2) << "a direct call acts as a press";
  EXPECT_TRUE(gCalls.empty());

  // Without the platform's bridge the exit fails with its reason in the log, and nothing throws.
  backend().engine().services().SetAppControl(nullptr);
  LogCapture log;
  watcher->InvokeEventAction();
  EXPECT_EQ(log.CountContaining("leaving the application failed", LogLevel::Warning), 1);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(AndroidBackEventTest, InactiveOrDisabledWatcherIgnoresPresses) {
  Application::SetPlatform(Platform::Android);
  watcher->object()->SetActive(false);
  backend().PressKey(Key::Escape);
  Frames(3);
  watcher->object()->SetActive(true);
  watcher->SetEnabled(false);
  backend().PressKey(Key::Escape);
  Frames(3);
  // The list is not cleared between the two presses, so this one check covers both the inactive
  // object and the disabled component.
  EXPECT_TRUE(gCalls.empty());
  watcher->SetEnabled(true);
  Frame();
  backend().PressKey(Key::Escape);
  Frames(3);
  // Exactly one pair: the two ignored presses were not stored up and delivered once the watcher
  // was enabled again.
  EXPECT_EQ(gCalls.size(), 2u);
}

}  // namespace
