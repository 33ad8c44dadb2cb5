// The object lifecycle and the frame order, recorded by a component that writes down every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

std::vector<std::string> gCalls;

class Recorder : public Component {
 public:
  explicit Recorder(std::string l = "?") : label(std::move(l)) {}
  std::string label;
  // When set, OnFrame of this component creates an object with a Recorder named so.
  std::string spawnOnFrame;
  Ref<SceneObject> destroyOnFrame;
  // When set, OnCreate asks for this scene.
  std::string loadOnCreate;
  // When set, OnDestroyed of this component creates a child with a Recorder named so.
  std::string spawnChildOnDestroyed;

  void OnCreate() override {
    gCalls.push_back(label + ".create");
    if (!loadOnCreate.empty()) World::Current().scenes().Load(loadOnCreate);
  }
  void OnShow() override { gCalls.push_back(label + ".show"); }
  void OnHide() override { gCalls.push_back(label + ".hide"); }
  void OnFirstFrame() override { gCalls.push_back(label + ".first"); }
  void OnFrame() override {
    gCalls.push_back(label + ".frame");
    if (!spawnOnFrame.empty()) {
      SceneObject* o = World::Current().CreateObject(spawnOnFrame);
      o->AddComponent<Recorder>(spawnOnFrame);
      spawnOnFrame.clear();
    }
    if (destroyOnFrame) World::Current().Destroy(destroyOnFrame.get());
  }
  void OnDestroyed() override {
    gCalls.push_back(label + ".destroyed");
    if (!spawnChildOnDestroyed.empty()) {
      SceneObject* o = World::Current().CreateObject(spawnChildOnDestroyed, &transform());
      o->AddComponent<Recorder>(spawnChildOnDestroyed);
    }
  }
  void Mark() { gCalls.push_back(label + ".mark"); }

  static void Reflect(TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label)
        .Field("destroyOnFrame", &Recorder::destroyOnFrame)
        .Field("loadOnCreate", &Recorder::loadOnCreate)
        .Op("Mark", &Recorder::Mark);
  }
};

// Same calls, registered to run before every order-0 type.
class EarlyRecorder final : public Recorder {
 public:
  static void Reflect(TypeBuilder<EarlyRecorder>& t) { t.Base<Recorder>().Order(-10); }
};

// Says in its destroy call whether the recorder it watches is still there.
class Watcher : public Component {
 public:
  Ref<Recorder> watched;
  void OnDestroyed() override { gCalls.push_back(watched ? "watched here" : "watched gone"); }
  static void Reflect(TypeBuilder<Watcher>& t) { t.Field("watched", &Watcher::watched); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponent<Recorder>("Recorder");
    RegisterComponent<EarlyRecorder>("EarlyRecorder");
    RegisterComponent<Watcher>("Watcher");
    gCalls.clear();
  }
  void Start(std::vector<std::string> scenes) {
    Engine::Options o;
    o.contentDir = content.dir();
    o.buildList = std::move(scenes);
    engine = std::make_unique<Engine>(o);
  }
  void Frame() { engine->Step(1.0f / 60, {}); }
  std::vector<std::string> Take() {
    auto c = gCalls;
    gCalls.clear();
    return c;
  }

  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, SceneLoadCreatesInExecutionOrderThenNotifiesThenStarts) {
  content.Write("scenes/one.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "fields": {"label": "a"}}]},
    {"name": "B", "components": [{"type": "EarlyRecorder", "fields": {"label": "b"}}],
     "children": [{"name": "C", "components": [{"type": "Recorder", "fields": {"label": "c"}}]}]},
    {"name": "Hidden", "active": false, "components": [{"type": "Recorder", "fields": {"label": "h"}}]}
  ]})");
  Start({"one"});
  engine->world().scenes().AddLoadedListener(
      [](const SceneInfo& s, SceneLoadMode) { gCalls.push_back("loaded " + s.name); });
  engine->world().scenes().AddAfterFirstLoadHook([] { gCalls.push_back("first-load hook"); });
  engine->world().scenes().Load("one");
  EXPECT_TRUE(Take().empty()) << "a load takes effect at the start of the next frame";
  Frame();
  EXPECT_EQ(Take(), (Calls{"b.create", "b.show", "a.create", "a.show", "c.create", "c.show",
                           "loaded one", "first-load hook", "b.first", "a.first", "c.first",
                           "b.frame", "a.frame", "c.frame"}));
  Frame();
  EXPECT_EQ(Take(), (Calls{"b.frame", "a.frame", "c.frame"}));
  EXPECT_EQ(engine->world().scenes().activeScene().name, "one");
  EXPECT_EQ(engine->world().scenes().activeScene().buildIndex, 0);

  // The inactive object is created when first shown, and starts in the next first-frame step.
  SceneObject* hidden = nullptr;
  for (auto& o : engine->world().objects())
    if (o->name() == "Hidden") hidden = o.get();
  ASSERT_NE(hidden, nullptr);
  hidden->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"h.create", "h.show"}));
  Frame();
  EXPECT_EQ(Take(), (Calls{"h.first", "b.frame", "a.frame", "c.frame", "h.frame"}));
}

TEST_F(LifecycleTest, ObjectsMadeOrDestroyedDuringAFrame) {
  content.Write("scenes/s.json", R"({"objects": [
    {"id": "x", "name": "X", "components": [{"type": "Recorder", "fields": {"label": "x"}}]},
    {"id": "y", "name": "Y", "components": [{"type": "Recorder", "fields": {"label": "y"}}]},
    {"id": "z", "name": "Z", "components": [{"type": "Recorder", "fields": {"label": "z"}}]}
  ]})");
  Start({"s"});
  engine->world().scenes().Load("s");
  Frame();
  Take();
  Recorder* x = engine->world().objects()[0]->GetComponent<Recorder>();
  Ref<Recorder> z = engine->world().objects()[2]->GetComponent<Recorder>();
  x->spawnOnFrame = "n";
  engine->world().objects()[1]->GetComponent<Recorder>()->destroyOnFrame =
      engine->world().objects()[2].get();
  Frame();
  // n is created at once and starts with the next frame; z, marked during y's step, is skipped
  // by the rest of the frame and destroyed at its end.
  EXPECT_EQ(Take(), (Calls{"x.frame", "n.create", "n.show", "y.frame", "z.hide", "z.destroyed"}));
  EXPECT_FALSE(z) << "a reference to a destroyed component reads as none";
  Frame();
  EXPECT_EQ(Take(), (Calls{"n.first", "x.frame", "y.frame", "n.frame"}));
}

// An object made under a dying object by its destroy call goes with it instead of being left
// behind with a freed parent; being made under a dying object, it never comes to life.
TEST_F(LifecycleTest, ObjectsMadeUnderADyingObjectGoWithIt) {
  content.Write("scenes/s.json", R"({"objects": [
    {"id": "p", "name": "P", "components": [{"type": "Recorder", "fields": {"label": "p"}}],
     "children": [{"name": "C", "components": [{"type": "Recorder", "fields": {"label": "c"}}]}]}]})");
  Start({"s"});
  engine->world().scenes().Load("s");
  Frame();
  Take();
  SceneObject* p = engine->world().objects()[0].get();
  p->GetComponent<Recorder>()->spawnChildOnDestroyed = "late";
  engine->world().Destroy(p);
  Frame();
  EXPECT_EQ(Take(), (Calls{"p.hide", "c.hide", "p.destroyed", "c.destroyed", "late.destroyed"}));
  EXPECT_TRUE(engine->world().objects().empty());
  Frame();
}

// What is added to an object already marked for destruction is skipped with it: a new component
// or a new child gets no creation, showing or frame calls before they all go at the frame's end.
TEST_F(LifecycleTest, AdditionsToAnObjectMarkedForDestructionStayLifeless) {
  content.Write(
      "scenes/s.json",
      R"({"objects": [{"name": "P", "components": [{"type": "Recorder", "fields": {"label": "p"}}]}]})");
  Start({"s"});
  engine->world().scenes().Load("s");
  Frame();
  Take();
  SceneObject* p = engine->world().objects()[0].get();
  engine->world().Destroy(p);
  p->AddComponent<Recorder>("added");
  engine->world().CreateObject("Child", &p->transform())->AddComponent<Recorder>("child");
  Frame();
  EXPECT_EQ(Take(), (Calls{"p.hide", "p.destroyed", "added.destroyed", "child.destroyed"}));
  EXPECT_TRUE(engine->world().objects().empty());
}

TEST_F(LifecycleTest, DeactivationHidesAndEndsRoutinesAndDelayedCalls) {
  Start({});
  SceneObject* parent = engine->world().CreateObject("P");
  SceneObject* child = engine->world().CreateObject("C", &parent->transform());
  Recorder* r = child->AddComponent<Recorder>("r");
  EXPECT_EQ(Take(), (Calls{"r.create", "r.show"}));
  bool routineEnded = false;
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  auto routine = [](bool* flag) -> Routine {
    Guard g{flag};
    for (;;) co_await NextFrame();
  };
  r->StartRoutine(routine(&routineEnded));
  r->Invoke("Mark", 0.5f);
  EXPECT_TRUE(r->IsInvoking());
  Frame();
  Take();
  parent->SetActive(false);
  EXPECT_EQ(Take(), (Calls{"r.hide"}));
  EXPECT_TRUE(routineEnded);
  EXPECT_FALSE(r->IsInvoking());
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_TRUE(Take().empty()) << "no frames and no delayed call while hidden";
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"r.show"}));
  // Disabling the component alone hides it but keeps it attached.
  r->SetEnabled(false);
  Frame();
  EXPECT_EQ(Take(), (Calls{"r.hide"}));
}

TEST_F(LifecycleTest, DelayedCallByNameRunsAfterTheCallReturnsAndCanBeCancelled) {
  Start({});
  SceneObject* o = engine->world().CreateObject("O");
  Recorder* r = o->AddComponent<Recorder>("r");
  Frame();
  Take();
  r->Invoke("Mark", 0);
  EXPECT_TRUE(Take().empty()) << "delay 0 never calls within Invoke";
  Frame();
  EXPECT_EQ(Take(), (Calls{"r.frame", "r.mark"}));
  r->Invoke("Mark", 0.1f);
  r->CancelInvoke();
  for (int i = 0; i < 20; ++i) Frame();
  for (const auto& c : Take()) EXPECT_EQ(c, "r.frame");
  {
    LogCapture log;
    r->Invoke("NoSuchOperation", 0);
    EXPECT_EQ(log.CountContaining("NoSuchOperation", LogLevel::Error), 1);
  }
}

// A scene whose objects ask for another scene as they are made still has its frame: the load
// comes at the start of the next one, as every load does.
TEST_F(LifecycleTest, ALoadAskedWhileASceneLoadsWaitsForTheNextFrame) {
  content.Write(
      "scenes/a.json",
      R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"label": "a", "loadOnCreate": "b"}}]}]})");
  content.Write(
      "scenes/b.json",
      R"({"objects": [{"name": "B", "components": [{"type": "Recorder", "fields": {"label": "b"}}]}]})");
  Start({"a", "b"});
  engine->world().scenes().Load("a");
  Frame();
  EXPECT_EQ(engine->world().scenes().activeScene().name, "a");
  EXPECT_EQ(Take(), (Calls{"a.create", "a.show", "a.first", "a.frame"}));
  Frame();
  EXPECT_EQ(engine->world().scenes().activeScene().name, "b");
  EXPECT_EQ(Take(), (Calls{"a.hide", "a.destroyed", "b.create", "b.show", "b.first", "b.frame"}));
}

TEST_F(LifecycleTest, ScenesReplaceEachOtherKeepingMarkedObjects) {
  content.Write("scenes/a.json", R"({"objects": [
    {"name": "Kept", "keepAcrossLoads": true, "components": [{"type": "Recorder", "fields": {"label": "k"}}]},
    {"name": "A", "components": [{"type": "Recorder", "fields": {"label": "a"}}]}]})");
  content.Write(
      "scenes/b.json",
      R"({"objects": [{"name": "B", "components": [{"type": "Recorder", "fields": {"label": "b"}}]}]})");
  Start({"a", "b"});
  engine->world().scenes().Load(0);
  Frame();
  Take();
  auto op = engine->world().scenes().LoadAsync("b");
  op->allowSceneActivation = false;
  Frame();
  Frame();
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(engine->world().scenes().activeScene().name, "a");
  Take();
  op->allowSceneActivation = true;
  Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(Take(), (Calls{"a.hide", "a.destroyed", "b.create", "b.show", "b.first", "k.frame",
                           "b.frame"}));
  EXPECT_EQ(engine->world().scenes().activeScene().buildIndex, 1);
  {
    LogCapture log;
    engine->world().scenes().Load("missing");
    engine->world().scenes().Load(7);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_FALSE(engine->world().scenes().loadPending());
  }
}

TEST_F(LifecycleTest, ASceneGoesObjectByObjectAndWhatWentReadsAsNone) {
  // Objects at the root go in creation order; one that went earlier in the same unload reads
  // as none to those after it, one still to go reads as there.
  const char* watchedFirst = R"({"objects": [
    {"id": "a", "components": [{"type": "Recorder", "fields": {"label": "a"}}]},
    {"components": [{"type": "Watcher", "fields": {"watched": "#a"}}]}]})";
  const char* watcherFirst = R"({"objects": [
    {"components": [{"type": "Watcher", "fields": {"watched": "#a"}}]},
    {"id": "a", "components": [{"type": "Recorder", "fields": {"label": "a"}}]}]})";
  content.Write("scenes/empty.json", R"({"objects": []})");
  for (auto [scene, expected] :
       {std::pair{watchedFirst, Calls{"a.hide", "a.destroyed", "watched gone"}},
        std::pair{watcherFirst, Calls{"watched here", "a.hide", "a.destroyed"}}}) {
    content.Write("scenes/one.json", scene);
    if (!engine) Start({"one", "empty"});
    engine->world().scenes().Load("one");
    Frame();
    Take();
    engine->world().scenes().Load("empty");
    Frame();
    EXPECT_EQ(Take(), expected) << scene;
  }
}

TEST_F(LifecycleTest, FindFirstSkipsInactiveAndDestroyed) {
  Start({});
  SceneObject* a = engine->world().CreateObject("A");
  a->AddComponent<Recorder>("a");
  SceneObject* b = engine->world().CreateObject("B");
  b->AddComponent<Recorder>("b");
  EXPECT_EQ(engine->world().FindFirst<Recorder>()->label, "a");
  a->SetActive(false);
  EXPECT_EQ(engine->world().FindFirst<Recorder>()->label, "b");
  engine->world().Destroy(b);
  EXPECT_EQ(engine->world().FindFirst<Recorder>(), nullptr);
  EXPECT_EQ(engine->world().FindFirst<Recorder>(true)->label, "a");
}

}  // namespace
