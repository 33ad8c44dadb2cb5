// Loading ahead: a scene asked for has the files it names, and those its configuration names,
// loaded on worker threads before its load takes them; what the load leaves is dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Assets.h"
#include "engine/core/File.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

struct Blob {
  std::string text;
  std::thread::id loadedOn;
};
std::atomic<int> gLoads{0};

TEST(LoadAheadTest, ASceneAskedForHasWhatItNamesLoadedOnOtherThreads) {
  AssetStore::RegisterLoader<Blob>([](const std::string& full, const std::string&, const Json*,
                                      std::string* error) -> std::shared_ptr<void> {
    ++gLoads;
    auto blob = std::make_shared<Blob>();
    if (!ReadFileText(full, blob->text, error, 1024)) return nullptr;
    blob->loadedOn = std::this_thread::get_id();
    return blob;
  });
  AssetStore::AllowLoadingAhead<Blob>(".blob");
  testsupport::TempContent content;
  content.Write("scenes/main.json", R"({"objects": [], "art": ["art/a.blob",
    {"deep": [["art/b.blob"]]}], "config": "config/c.json", "missing": "art/none.blob",
    "unsafe": "../outside.blob", "loaded": "art/d.blob"})");
  // Configuration naming itself is read once.
  content.Write("config/c.json", R"({"fields": {"x": "art/c.blob", "self": "config/c.json"}})");
  for (const char* name : {"a", "b", "c", "d"})
    content.Write(std::string("art/") + name + ".blob", name);
  Engine::Options o;
  o.contentDir = content.dir();
  o.buildList = {"main"};
  Engine engine(o);
  gLoads = 0;
  ASSERT_NE(AssetStore::Load<Blob>("art/d.blob"), nullptr);

  engine.world().scenes().Load("main");
  AssetStore::WaitForLoadsAhead();
  // a, b, c and the missing one; not d, loaded already, nor anything outside the content folder
  EXPECT_EQ(gLoads, 5);
  const std::thread::id self = std::this_thread::get_id();
  for (const char* name : {"a", "c"}) {
    auto blob = AssetStore::Load<Blob>(std::string("art/") + name + ".blob");
    ASSERT_NE(blob, nullptr) << name;
    EXPECT_EQ(blob->text, name);
    EXPECT_NE(blob->loadedOn, self) << name;
  }
  std::string aheadError;
  EXPECT_EQ(AssetStore::Load<Blob>("art/none.blob", &aheadError), nullptr);
  EXPECT_FALSE(aheadError.empty());
  EXPECT_EQ(gLoads, 5);  // taken, not loaded again

  // The scene's load drops what nobody took: it is loaded anew, here, when asked for.
  engine.Step(1.0f / 60, {});
  auto b = AssetStore::Load<Blob>("art/b.blob");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->loadedOn, self);
  EXPECT_EQ(gLoads, 6);
  AssetStore::Clear();
  std::string error;
  EXPECT_EQ(AssetStore::Load<Blob>("art/none.blob", &error), nullptr);
  EXPECT_EQ(error, aheadError);  // the same failure as a load on the spot
}

}  // namespace
