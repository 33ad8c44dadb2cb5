// The scene-dependent helpers: template instances, FindOfType, SingletonAsset, delayed calls and
// pointer-event hookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/EventTrigger.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/util/ComponentExtensions.h"
#include "toolkit/util/EventTriggerExtensions.h"
#include "toolkit/util/ObjectUtils.h"
#include "toolkit/util/PrefabUtils.h"
#include "toolkit/util/SingletonAsset.h"

using namespace engine;

namespace {

// Exercises the toolkit's scene helpers against a running headless engine: making objects from
// prefabs, searching for components, finding a shared asset, delaying calls and adding pointer
// listeners. The fixture writes one prefab and two settings assets to the temporary content
// folder, registers the types their JSON names, then starts the engine. Marker and
// SharedSettingsSO each reflect one number, which lets a test tell which instance it was given.
// Failure paths are checked through LogCapture as well as through the returned value.
class Marker final : public Component {
 public:
  int value = 0;
  static void Reflect(TypeBuilder<Marker>& t) { t.Field("value", &Marker::value); }
};

// The card prefab does not carry this component, so asking for it shows what a failed component
// lookup returns.
class OtherMarker : public Component {};

// The level differs between the two asset files, 1 in a.json and 2 in b.json, so it identifies the
// file an instance came from.
class SharedSettingsSO final : public SingletonAsset<SharedSettingsSO> {
 public:
  int level = 0;
  static void Reflect(TypeBuilder<SharedSettingsSO>& t) {
    t.Field("level", &SharedSettingsSO::level);
  }
};

class SceneHelpersTest : public toolkittest::HeadlessScene {
 protected:
  // The names registered here must match the "type" strings in the JSON below, and the field names
  // must match those given in Reflect.
  void SetUp() override {
    HeadlessScene::SetUp();
    RegisterComponent<Marker>("Marker");
    RegisterAsset<SharedSettingsSO>("SharedSettingsSO");
    content.Write("prefabs/card.json", R"({"objects": [{"name": "Card", "position": [1, 2, 0],
        "components": [{"type": "Marker", "fields": {"value": 7}}],
        "children": [{"name": "Face"}]}]})");
    content.Write("config/a.json", R"({"type": "SharedSettingsSO", "fields": {"level": 1}})");
    content.Write("config/b.json", R"({"type": "SharedSettingsSO", "fields": {"level": 2}})");
    Start();
  }
};

TEST_F(SceneHelpersTest, InstantiatePrefabByPathOrTemplate) {
  SceneObject* card = PrefabUtils::InstantiatePrefab("prefabs/card.json");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->transform().position(), (Vec3{1, 2, 0})) << "at the template's own place";
  EXPECT_EQ(card->transform().parent(), nullptr);
  EXPECT_EQ(card->transform().childCount(), 1);

  Marker* m = PrefabUtils::InstantiatePrefab<Marker>("prefabs/card.json");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->value, 7);
  EXPECT_NE(m->object(), card) << "a new instance each time";
  // The prefab itself loads here; the result is null because its instance has no component of the
  // requested type.
  EXPECT_EQ(PrefabUtils::InstantiatePrefab<OtherMarker>("prefabs/card.json"), nullptr);

  auto prefab = AssetStore::Load<Prefab>("prefabs/card.json");
  SceneObject* table = world().CreateObject("Table");
  // The parent sits away from the origin so that world and local positions differ: world x 3 under
  // a parent at x 10 is local x 3 - 10 = -7.
  table->transform().SetPosition({10, 0, 0});
  auto [made, marker] = PrefabUtils::InstantiatePrefab<Marker>(
      *prefab, &table->transform(), Vec3{3, 4, 0}, Quat::Euler(0, 0, 90));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(marker, made->GetComponent<Marker>());
  EXPECT_EQ(made->transform().parent(), &table->transform());
  EXPECT_NEAR(made->transform().position().x, 3, 1e-5f) << "the position is in world space";
  EXPECT_NEAR(made->transform().localPosition().x, -7, 1e-5f);
  EXPECT_NEAR(made->transform().eulerAngles().z, 90, 1e-3f);
  // This form takes the shared pointer and returns the component alone, while the form above takes
  // a reference and returns object and component together.
  EXPECT_EQ(PrefabUtils::InstantiatePrefab<Marker>(prefab)->value, 7);
}

TEST_F(SceneHelpersTest, InstantiatePrefabOfNothingCreatesNothing) {
  // The three paths fail in different ways: no such file, a file holding an asset of another type,
  // and a path that climbs out of the content folder.
  for (const char* path : {"prefabs/missing.json", "config/a.json", "../outside.json"}) {
    SCOPED_TRACE(path);
    size_t before = world().objects().size();
    // The capture is created anew for each path, so the expected count is 2: one error from the
    // plain form and one from the typed form.
    LogCapture log;
    EXPECT_EQ(PrefabUtils::InstantiatePrefab(path), nullptr);
    EXPECT_EQ(PrefabUtils::InstantiatePrefab<Marker>(path), nullptr);
    EXPECT_EQ(log.CountContaining("InstantiatePrefab", LogLevel::Error), 2);
    EXPECT_EQ(world().objects().size(), before);
  }
  LogCapture log;
  EXPECT_EQ(PrefabUtils::InstantiatePrefab(std::shared_ptr<Prefab>()), nullptr);
  EXPECT_EQ(log.CountContaining("InstantiatePrefab", LogLevel::Error), 1);
}

TEST_F(SceneHelpersTest, FindOfTypeTakesTheFirstActiveComponent) {
  // The pointer starts as a non-null dummy, so finding nullptr afterwards proves that a failed
  // search writes its output. It must not be dereferenced before that.
  Marker* found = reinterpret_cast<Marker*>(1);
  EXPECT_FALSE(ObjectUtils::FindOfType(found, true)) << "nothing logged or failed when absent";
  EXPECT_EQ(found, nullptr);

  SceneObject* hidden = world().CreateObject("Hidden");
  hidden->AddComponent<Marker>()->value = 1;
  hidden->SetActive(false);
  Marker* disabled = world().CreateObject("Disabled")->AddComponent<Marker>();
  disabled->SetEnabled(false);
  // Both markers exist, but one sits on an inactive object and the other is itself disabled, and
  // either state is enough to be passed over.
  EXPECT_FALSE(ObjectUtils::FindOfType(found));

  world().CreateObject("Second")->AddComponent<Marker>()->value = 2;
  world().CreateObject("Third")->AddComponent<Marker>()->value = 3;
  ASSERT_TRUE(ObjectUtils::FindOfType(found));
  // The two eligible markers were created in the order 2, 3, so the first created is the one
  // found.
  EXPECT_EQ(found->value, 2);
}

TEST_F(SceneHelpersTest, SingletonAssetCachesTheSharedInstance) {
  EXPECT_EQ(SharedSettingsSO::Instance(), nullptr) << "none loaded";
  auto a = AssetStore::Load<SharedSettingsSO>("config/a.json");
  ASSERT_NE(a, nullptr);
  // The earlier null answer was not remembered, otherwise the asset loaded in between would stay
  // unseen.
  EXPECT_EQ(SharedSettingsSO::Instance(), a) << "the next call looks again";

  // Loading through this call also replaces the cached instance, which is why Instance() then
  // gives b although a was loaded first and is still held.
  auto b = SharedSettingsSO::FindAsAssetInResourcesFolder("config/b.json");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->level, 2);
  EXPECT_EQ(SharedSettingsSO::Instance(), b) << "cached";

  EXPECT_EQ(SharedSettingsSO::FindAsAssetInResourcesFolder("config/nothing.json"), nullptr);
  EXPECT_EQ(SharedSettingsSO::Instance(), a)
      << "the cache was emptied, so the first loaded one is found";

  // The test drops its own references before the restart, so they cannot keep the two assets
  // alive.
  a.reset();
  b.reset();
  Start();  // a fresh run unloads every asset
  EXPECT_EQ(SharedSettingsSO::Instance(), nullptr) << "an unloaded asset counts as none";
}

TEST_F(SceneHelpersTest, InvokeCallsOnceAfterTheDelayInGameTime) {
  Marker* m = world().CreateObject("Host")->AddComponent<Marker>();
  int calls = 0;
  ComponentExtensions::Invoke(
      m, [&] { ++calls; }, 0);
  EXPECT_EQ(calls, 0) << "never within the call, even for 0";
  Frame();
  EXPECT_EQ(calls, 1);
  Frames(10);
  EXPECT_EQ(calls, 1);

  // At scale 0.5 each frame adds 1/120 s of game time. After 58 frames that is 0.483 s, short of
  // the delay; after 62 it is 0.517 s, just past it.
  Time::setTimeScale(0.5f);
  ComponentExtensions::Invoke(
      m, [&] { ++calls; }, 0.5f);
  Frames(58);
  EXPECT_EQ(calls, 1) << "half a second of game time is a second of frames at scale 0.5";
  Frames(4);
  EXPECT_EQ(calls, 2);
  Time::setTimeScale(1);
}

// Every delay here is 0.2 s, or 12 frames, and the hosts are hidden, destroyed or stopped after
// one frame. The 30 frames that follow are therefore more than enough for a surviving call to
// happen.
TEST_F(SceneHelpersTest, InvokeDoesNotHappenWhenTheHostGoesFirst) {
  Marker* hidden = world().CreateObject("Hidden")->AddComponent<Marker>();
  Marker* destroyed = world().CreateObject("Destroyed")->AddComponent<Marker>();
  Marker* stopped = world().CreateObject("Stopped")->AddComponent<Marker>();
  std::vector<std::string> calls;
  ComponentExtensions::Invoke(
      hidden, [&] { calls.push_back("hidden"); }, 0.2f);
  ComponentExtensions::Invoke(
      destroyed, [&] { calls.push_back("destroyed"); }, 0.2f);
  ComponentExtensions::Invoke(
      stopped, [&] { calls.push_back("stopped"); }, 0.2f);
  // Two calls wait on the same host. Stopping the routine behind this handle must cancel this one
  // and leave the other, which is why "stopped" is the only entry expected.
  RoutineHandle kept = ComponentExtensions::Invoke(
      stopped, [&] { calls.push_back("handle"); }, 0.2f);
  Frame();
  hidden->object()->SetActive(false);
  world().Destroy(destroyed->object());
  stopped->StopRoutine(kept);
  Frames(30);
  // Showing the host again must not revive the call that was dropped when it was hidden.
  hidden->object()->SetActive(true);
  Frames(30);
  EXPECT_EQ(calls, std::vector<std::string>{"stopped"});
  LogCapture log;
  ComponentExtensions::Invoke(
      nullptr, [&] { calls.push_back("none"); }, 0);
  Frame();
  EXPECT_EQ(log.CountContaining("no component", LogLevel::Error), 1);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SceneHelpersTest, AddListenerAppendsAnEntryPerCall) {
  auto* trigger = world().CreateObject("Button")->AddComponent<EventTrigger>();
  std::vector<Vec2> seen;
  int clicks = 0;
  EventTriggerExtensions::AddListener(trigger, EventTriggerType::PointerClick,
                                      [&](const PointerEventData&) { ++clicks; });
  // One callable is registered twice for the same event type. Entries are neither merged nor
  // replaced, so together with the click listener there are three.
  auto enter = [&](const PointerEventData& d) { seen.push_back(d.position); };
  EventTriggerExtensions::AddListener(trigger, EventTriggerType::PointerEnter, enter);
  EventTriggerExtensions::AddListener(trigger, EventTriggerType::PointerEnter, enter);
  EXPECT_EQ(trigger->triggers.size(), 3u);
  PointerEventData data;
  data.position = {12, 34};
  // Only entries of the dispatched type run, so the click counter stays at 0 until its own event
  // is sent.
  trigger->Dispatch(EventTriggerType::PointerEnter, data);
  EXPECT_EQ(seen, (std::vector<Vec2>{{12, 34}, {12, 34}}))
      << "added twice, called twice, with the event's data";
  EXPECT_EQ(clicks, 0);
  trigger->Dispatch(EventTriggerType::PointerClick, data);
  EXPECT_EQ(clicks, 1);
  LogCapture log;
  EventTriggerExtensions::AddListener(nullptr, EventTriggerType::PointerEnter, enter);
  EXPECT_EQ(log.CountContaining("no event trigger", LogLevel::Error), 1);
}

}  // namespace
