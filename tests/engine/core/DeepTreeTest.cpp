// Deep object trees: scene files nested too deep are refused or cut with an error, and trees
// built deeper by code are activated, searched, placed and destroyed without running the stack
// out; active-in-hierarchy follows SetActive and SetParent.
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

int gShown = 0;

class Counted : public Component {
 public:
  void OnShow() override { ++gShown; }
  void OnHide() override { --gShown; }
  static void Reflect(TypeBuilder<Counted>&) {}
};

// Needs the next link of a chain.
class Link : public Component {
 public:
  Ref<Link> next;
  static void Reflect(TypeBuilder<Link>& t) { t.Field("next", &Link::next).Required(); }
};

// Far deeper than any stack holds frames of a recursive walk.
constexpr int kCodeDepth = 200000;

class DeepTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponent<Counted>("Counted");
    RegisterComponent<Link>("Link");
    gShown = 0;
    Engine::Options o;
    o.contentDir = content.dir();
    o.buildList = {"main"};
    engine = std::make_unique<Engine>(o);
  }
  World& world() { return engine->world(); }
  void Frame() { engine->Step(1.0f / 60, {}); }

  // A chain of objects, each the only child of the one before, each with a component.
  std::string NestedScene(int depth) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) {
      text += R"({"name": "L)" + std::to_string(i + 1) +
              R"(", "components": [{"type": "Counted"}], "children": [)";
    }
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
  }
  int Count(const std::string& prefix) {
    int n = 0;
    for (const auto& o : world().objects()) n += o->name().rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(DeepTreeTest, AFileNestedTooDeepIsRefusedAndADeepTreeIsCutWithAnError) {
  // 16,000 levels once ran the reader out of stack; now the text is refused before parsing.
  content.Write("scenes/main.json", NestedScene(16000));
  {
    LogCapture log;
    world().scenes().Load("main");
    Frame();
    EXPECT_EQ(log.CountContaining("scenes/main.json: line 1, column", LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining("nested deeper than 256 levels", LogLevel::Error), 1);
    EXPECT_TRUE(world().objects().empty());
  }
  // Within the text's limit but deeper than the tree's: the objects below are left out.
  content.Write("scenes/main.json", NestedScene(120));
  LogCapture log;
  world().scenes().Load("main");
  Frame();
  EXPECT_EQ(log.CountContaining("objects are nested deeper than 100 levels", LogLevel::Error), 1);
  EXPECT_EQ(log.CountContaining("object 'L100'", LogLevel::Error), 1) << "names where it cut";
  EXPECT_EQ(Count("L"), SceneReader::kMaxObjectDepth);
  EXPECT_EQ(gShown, SceneReader::kMaxObjectDepth);
}

TEST_F(DeepTreeTest, TemplatesCountTheDepthOfWhereTheyAreMade) {
  content.Write("prefabs/pair.json",
                R"({"objects": [{"name": "P1", "children": [{"name": "P2"}]}]})");
  std::string error;
  auto prefab = AssetStore::Load<Prefab>("prefabs/pair.json", &error);
  ASSERT_TRUE(prefab) << error;
  Transform* parent = nullptr;
  for (int i = 0; i < SceneReader::kMaxObjectDepth - 1; ++i)
    parent = &world().CreateObject("C", parent)->transform();
  LogCapture log;
  ASSERT_NE(world().Instantiate(*prefab, parent), nullptr);
  EXPECT_EQ(Count("P"), 1);
  EXPECT_EQ(log.CountContaining("prefabs/pair.json: object 'P1'", LogLevel::Error), 1);
}

TEST_F(DeepTreeTest, ADeepTreeMadeByCodeIsWalkedWithoutRecursion) {
  std::vector<SceneObject*> chain;
  Transform* parent = nullptr;
  for (int i = 0; i < kCodeDepth; ++i) {
    SceneObject* o = world().CreateObject("D", parent);
    o->transform().SetLocalPosition({1, 0, 0});
    o->AddComponent<Counted>();
    chain.push_back(o);
    parent = &o->transform();
  }
  EXPECT_EQ(gShown, kCodeDepth);
  EXPECT_FLOAT_EQ(chain.back()->transform().position().x, static_cast<float>(kCodeDepth));

  chain.front()->SetActive(false);
  EXPECT_EQ(gShown, 0);
  EXPECT_FALSE(chain.back()->activeInHierarchy());
  EXPECT_EQ(chain.front()->GetComponentInChildren<Counted>(), nullptr);
  chain.front()->SetActive(true);
  EXPECT_EQ(gShown, kCodeDepth);
  EXPECT_EQ(chain.front()->GetComponentsInChildren<Counted>().size(),
            static_cast<std::size_t>(kCodeDepth));
  Frame();

  world().Destroy(chain.front());
  Frame();
  EXPECT_TRUE(world().objects().empty());
  EXPECT_EQ(gShown, 0);
}

TEST_F(DeepTreeTest, ActiveInHierarchyFollowsSetActiveAndReparenting) {
  SceneObject* a = world().CreateObject("A");
  SceneObject* b = world().CreateObject("B", &a->transform());
  SceneObject* c = world().CreateObject("C", &b->transform());
  SceneObject* other = world().CreateObject("Other");
  c->AddComponent<Counted>();
  auto active = [&] {
    return std::vector<bool>{a->activeInHierarchy(), b->activeInHierarchy(), c->activeInHierarchy(),
                             other->activeInHierarchy()};
  };
  using V = std::vector<bool>;
  EXPECT_EQ(active(), (V{true, true, true, true}));
  b->SetActive(false);
  EXPECT_EQ(active(), (V{true, false, false, true}));
  a->SetActive(false);
  b->SetActive(true);  // still under an inactive parent
  EXPECT_EQ(active(), (V{false, false, false, true}));
  EXPECT_EQ(gShown, 0);
  b->transform().SetParent(&other->transform());
  EXPECT_EQ(active(), (V{false, true, true, true}));
  EXPECT_EQ(gShown, 1);
  other->SetActive(false);
  c->SetActive(false);
  other->SetActive(true);
  EXPECT_EQ(active(), (V{false, true, false, true}));
  c->transform().SetParent(nullptr);
  c->SetActive(true);
  EXPECT_EQ(active(), (V{false, true, true, true}));
  EXPECT_EQ(gShown, 1);
}

TEST_F(DeepTreeTest, ALongChainOfComponentsThatNeedTheNextIsLeftOutWholeInOneLookEach) {
  // Each link needs the one after it and the last one's is missing: leaving one out unsets the
  // one before, which was looked at already. Once a pass over them all per link; now one look.
  constexpr int kLinks = 20000;
  std::string text = R"({"objects": [)";
  for (int i = 0; i < kLinks; ++i) {
    text += (i ? "," : "") + std::string(R"({"id": "l)") + std::to_string(i) +
            R"(", "components": [{"type": "Link", "fields": {"next": "#l)" + std::to_string(i + 1) +
            R"("}}]})";
  }
  content.Write("scenes/main.json", text + "]}");
  LogCapture log;
  world().scenes().Load("main");
  Frame();
  EXPECT_EQ(log.CountContaining("required field 'next' is not set", LogLevel::Error), kLinks);
  EXPECT_EQ(log.CountContaining("no object with id 'l20000'", LogLevel::Error), 1);
  EXPECT_EQ(world().FindFirst<Link>(true), nullptr);
  EXPECT_EQ(world().objects().size(), static_cast<std::size_t>(kLinks));
}
