// Content files: fields of every kind, configuration assets shared by path, object templates,
// and bad content that is logged and skipped instead of crashing.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/draw/Texture.h"
#include "engine/runtime/Engine.h"
#include "tests/support/TempContent.h"

using namespace engine;

namespace {

// Runs small content files through a real engine and checks what arrives in the typed fields. The
// types declared first tie JSON keys to members in their Reflect functions, and the fixture
// registers them by name before content that uses them is loaded. Its Load writes a scene file,
// starts the engine if needed, loads the scene, runs one step and returns the first Holder found.
// Tests of bad content also capture the log, because a fault must be reported there while the rest
// of the content, or the scene already running, stays in place.
struct TableRow {
  int columns = 0;
  float spacing = 0;
  static void Reflect(TypeBuilder<TableRow>& t) {
    t.Field("columns", &TableRow::columns).Field("spacing", &TableRow::spacing);
  }
};

// An asset that can point to another of its own type, so one file can pull in a second by path.
class ConfigSO final : public Asset {
 public:
  float delay = 0;
  std::vector<TableRow> setups;
  std::shared_ptr<ConfigSO> other;
  // The strings are the keys used under "fields" in the JSON; renaming one breaks the files
  // written in the tests.
  static void Reflect(TypeBuilder<ConfigSO>& t) {
    t.Field("delay", &ConfigSO::delay)
        .Field("setups", &ConfigSO::setups)
        .Field("other", &ConfigSO::other);
  }
};

// Has a field for each kind the reader is tested with, so one scene object can exercise them
// together.
class Holder final : public Component {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string text;
  Vec3 offset;
  Color tint;
  Quat tilt;
  AnimationCurve curve;
  std::array<int, 2> pair{};
  // This and the next two are written as "#id" in a scene. The field's type decides what is taken
  // from the named object: the object itself, its transform or a component on it.
  Ref<SceneObject> target;
  Ref<Transform> anchor;
  Ref<Holder> peer;
  // Assets and templates are given by path instead, and shared by all who name the same path.
  std::shared_ptr<ConfigSO> config;
  std::shared_ptr<Prefab> prefab;
  Event onPoke;
  // Not reflected: it changes only through Poke, so it shows whether the event arrived and with
  // which argument.
  int poked = 0;
  void Poke(int by) { poked += by; }
  // Op makes a method callable by name from an event in content, as Field does for data.
  static void Reflect(TypeBuilder<Holder>& t) {
    t.Field("count", &Holder::count)
        .Field("speed", &Holder::speed)
        .Field("flag", &Holder::flag)
        .Field("text", &Holder::text)
        .Field("offset", &Holder::offset)
        .Field("tint", &Holder::tint)
        .Field("tilt", &Holder::tilt)
        .Field("curve", &Holder::curve)
        .Field("pair", &Holder::pair)
        .Field("target", &Holder::target)
        .Field("anchor", &Holder::anchor)
        .Field("peer", &Holder::peer)
        .Field("config", &Holder::config)
        .Field("prefab", &Holder::prefab)
        .Field("onPoke", &Holder::onPoke)
        .Op("Poke", &Holder::Poke);
  }
};

// Components that cannot work without what they point to.
class Needy final : public Component {
 public:
  Ref<Holder> holder;
  // Required applies to the field named just before it in the chain.
  static void Reflect(TypeBuilder<Needy>& t) { t.Field("holder", &Needy::holder).Required(); }
};
// One per slot: a fixed array is set only when every item is.
class NeedsTwo final : public Component {
 public:
  std::array<Ref<Holder>, 2> holders;
  static void Reflect(TypeBuilder<NeedsTwo>& t) {
    t.Field("holders", &NeedsTwo::holders).Required();
  }
};
// Depends on a component that may itself be left out, which tests that leaving one out carries on
// to those that need it.
class NeedsNeedy final : public Component {
 public:
  Ref<Needy> needy;
  static void Reflect(TypeBuilder<NeedsNeedy>& t) {
    t.Field("needy", &NeedsNeedy::needy).Required();
  }
};

// A configuration asset that cannot work without another one, and a component that needs it.
class LinkSO final : public Asset {
 public:
  std::shared_ptr<ConfigSO> target;
  static void Reflect(TypeBuilder<LinkSO>& t) { t.Field("target", &LinkSO::target).Required(); }
};
// Here the required thing is an asset, so a failed asset load must also keep the component out.
class NeedsLink final : public Component {
 public:
  std::shared_ptr<LinkSO> link;
  static void Reflect(TypeBuilder<NeedsLink>& t) { t.Field("link", &NeedsLink::link).Required(); }
};

class ContentTest : public ::testing::Test {
 protected:
  // Registers each type under the name that "type" uses in the files, then writes two
  // configuration files, the first pointing to the second. No engine exists yet, so a test can add
  // more files before it starts one.
  void SetUp() override {
    RegisterRecord<TableRow>("TableRow");
    RegisterAsset<ConfigSO>("ConfigSO");
    RegisterComponent<Holder>("Holder");
    RegisterComponent<Needy>("Needy");
    RegisterComponent<NeedsNeedy>("NeedsNeedy");
    RegisterComponent<NeedsTwo>("NeedsTwo");
    RegisterAsset<LinkSO>("LinkSO");
    RegisterComponent<NeedsLink>("NeedsLink");
    content.Write("config/game.json", R"({"type": "ConfigSO", "fields": {"delay": 1.5,
      "setups": [{"columns": 4, "spacing": 1.2}, {"columns": 6, "spacing": 1}], "other": "config/small.json"}})");
    content.Write("config/small.json", R"({"type": "ConfigSO", "fields": {"delay": 0.5}})");
  }
  // Kept apart from Load for tests that need the content folder in use but no scene.
  void Start() {
    Engine::Options o;
    o.contentDir = content.dir();
    o.buildList = {"main"};
    engine = std::make_unique<Engine>(o);
  }
  // Overwrites the same scene file each time and keeps an engine that already runs, so a second
  // call replaces the scene in the same world. The result is null when the world has no Holder.
  Holder* Load(const std::string& sceneJson) {
    content.Write("scenes/main.json", sceneJson);
    if (!engine) Start();
    engine->world().scenes().Load("main");
    // One step runs after the load request and before the world is looked at.
    engine->Step(1.0f / 60, {});
    return engine->world().FindFirst<Holder>(true);
  }
  // Declared before the engine and so destroyed after it: the content object outlives the engine
  // that reads its folder.
  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
};

TEST_F(ContentTest, EveryFieldKindIsRead) {
  // Written before the scene is loaded, since the scene names this template.
  content.Write("prefabs/thing.json",
                R"({"objects": [{"name": "Thing", "components": [{"type": "Holder"}]}]})");
  // "#other" is used before the object with that id appears, so references must not depend on the
  // order in the file. The text has letters outside ASCII to check that UTF-8 comes through
  // unchanged.
  Holder* h = Load(R"({"objects": [
    {"id": "main", "name": "Main", "components": [{"type": "Holder", "fields": {
      "count": 3, "speed": 2.5, "flag": true, "text": "Příliš žluťoučký kůň", "offset": [1, 2, 3],
      "tint": "#ff800080", "tilt": [0, 0, 90], "curve": [[0, 0, 0, 0], [1, 1, 0, 0]], "pair": [7, 8],
      "target": "#other", "anchor": "#other", "peer": "#other", "config": "config/game.json",
      "prefab": "prefabs/thing.json",
      "onPoke": [{"target": "#other", "component": "Holder", "op": "Poke", "arg": 2}]}}]},
    {"id": "other", "name": "Other", "components": [{"type": "Holder", "fields": {"count": 9}}]}]})");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->count, 3);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->text, "Příliš žluťoučký kůň");
  EXPECT_EQ(h->offset, Vec3(1, 2, 3));
  // The colour is written as red, green, blue, alpha in hex: in ff800080 green and alpha are both
  // 80, which is 128 of 255.
  EXPECT_NEAR(h->tint.g, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
  // Three numbers are read as angles in degrees and turned into a quaternion; turning them back
  // costs some precision, hence the wider tolerance.
  EXPECT_NEAR(h->tilt.EulerAngles().z, 90, 1e-3);
  // The curve goes from (0, 0) to (1, 1) with the same zeros at both ends, so by symmetry its
  // middle is 0.5.
  EXPECT_FLOAT_EQ(h->curve.Evaluate(0.5f), 0.5f);
  EXPECT_EQ(h->pair, (std::array<int, 2>{7, 8}));
  ASSERT_TRUE(h->peer);
  EXPECT_EQ(h->peer->count, 9);
  // Three fields of different types were given the same id and must lead to the same object.
  EXPECT_EQ(h->target.get(), h->peer->object());
  EXPECT_EQ(h->anchor.get(), &h->peer->object()->transform());
  ASSERT_TRUE(h->config);
  EXPECT_FLOAT_EQ(h->config->delay, 1.5f);
  ASSERT_EQ(h->config->setups.size(), 2u);
  EXPECT_EQ(h->config->setups[1].columns, 6);
  // The asset's name is its file name without folder and extension.
  EXPECT_EQ(h->config->name(), "game");
  EXPECT_FLOAT_EQ(h->config->other->delay, 0.5f);
  // The event's target is the other object, so the 2 from "arg" is added to the peer's counter,
  // not to this Holder's.
  h->onPoke.Invoke();
  EXPECT_EQ(h->peer->poked, 2);

  // The same path gives the same object, from a file or from code.
  EXPECT_EQ(AssetStore::Load<ConfigSO>("config/game.json"), h->config);
  // The small file was first loaded only because the other one pointed to it, and still counts as
  // the same asset.
  EXPECT_EQ(AssetStore::Load<ConfigSO>("config/small.json"), h->config->other);

  // A template instance goes under its parent at the given world position.
  SceneObject* thing =
      engine->world().Instantiate(*h->prefab, &h->object()->transform(), Vec3{5, 0, 0});
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->transform().parent(), &h->object()->transform());
  EXPECT_EQ(thing->transform().position(), Vec3(5, 0, 0));
  EXPECT_NE(thing->GetComponent<Holder>(), nullptr);
}

// One faulty scene. Each has a Holder with count 1 next to or around the fault, which the test
// uses to see that the rest survived.
struct BadCase {
  const char* what;
  const char* scene;
  const char* expectInError;  // the error must name this (field, type, id or file)
};

// Joins the content fixture with the parameter, so the cases use the same registered types and
// files.
class BadContentTest : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContentTest, IsLoggedNamingTheFileAndFieldAndSkipped) {
  const BadCase& c = GetParam();
  // Must exist before the scene is loaded, as the errors are logged during the load.
  LogCapture log;
  Holder* h = Load(c.scene);
  int errors = 0;
  bool named = false;
  for (const auto& e : log.Entries())
    if (e.level == LogLevel::Error) {
      ++errors;
      // The scene file and the faulty part must be named in the same entry; two separate messages
      // would not tell a content author where to look.
      named = named || (e.text.find(c.expectInError) != std::string::npos &&
                        e.text.find("scenes/main.json") != std::string::npos);
    }
  // At least one, not exactly one, as a single fault may be reported more than once.
  EXPECT_GE(errors, 1) << c.what;
  EXPECT_TRUE(named) << c.what << ": " << (log.Entries().empty() ? "" : log.Entries().back().text);
  // Everything else of the file is still there.
  ASSERT_NE(h, nullptr) << c.what;
  // In most cases this field sits beside the bad one in the same component, so it shows that only
  // the bad field was skipped.
  EXPECT_EQ(h->count, 1) << c.what;
}

// The array cases show that values are refused instead of adjusted: 1.5 is not rounded, 1e300 is
// not cut to fit an int, and one item does not fill an array of two.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadContentTest,
    ::testing::Values(
        BadCase{
            "unknown component",
            R"({"objects": [{"name": "O", "components": [{"type": "NoSuchThing"}, {"type": "Holder", "fields": {"count": 1}}]}]})",
            "NoSuchThing"},
        BadCase{
            "unknown field",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "colour": 3}}]}]})",
            "colour"},
        BadCase{
            "wrong type",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "speed": "fast"}}]}]})",
            "speed"},
        BadCase{
            "int given a fraction",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "pair": [1.5, 2]}}]}]})",
            "pair"},
        BadCase{
            "reference to nothing",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "peer": "#ghost"}}]}]})",
            "ghost"},
        BadCase{
            "missing asset",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "config": "config/none.json"}}]}]})",
            "config/none.json"},
        BadCase{
            "path outside the content",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "config": "../etc/passwd"}}]}]})",
            "unsafe"},
        BadCase{
            "asset of another type",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "prefab": "config/game.json"}}]}]})",
            "prefab"},
        BadCase{
            "event to a missing operation",
            R"({"objects": [{"id": "o", "name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "onPoke": [{"target": "#o", "op": "Jump"}]}}]}]})",
            "Jump"},
        BadCase{
            "whole number beyond any integer",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "pair": [1e300, 2]}}]}]})",
            "pair"},
        BadCase{
            "fixed array of the wrong size",
            R"({"objects": [{"name": "O", "components": [{"type": "Holder", "fields": {"count": 1, "pair": [1]}}]}]})",
            "pair"}));

TEST_F(ContentTest, ComponentsMissingARequiredFieldAreLeftOutAndTheirDependantsToo) {
  LogCapture log;
  // A points to a missing object, B needs the Needy of A, C sets nothing and D is complete. E has
  // one bad item of two and F gives just one item, so of these three only G fills its array. The
  // only Holder is on B.
  Holder* h = Load(R"({"objects": [
    {"id": "a", "name": "A", "components": [{"type": "Needy", "fields": {"holder": "#ghost"}}]},
    {"id": "b", "name": "B", "components": [{"type": "NeedsNeedy", "fields": {"needy": "#a"}}, {"type": "Holder"}]},
    {"id": "c", "name": "C", "components": [{"type": "Needy"}]},
    {"id": "d", "name": "D", "components": [{"type": "Needy", "fields": {"holder": "#b"}}]},
    {"name": "E", "components": [{"type": "NeedsTwo", "fields": {"holders": ["#b", "#ghost"]}}]},
    {"name": "F", "components": [{"type": "NeedsTwo", "fields": {"holders": ["#b"]}}]},
    {"name": "G", "components": [{"type": "NeedsTwo", "fields": {"holders": ["#b", "#b"]}}]}]})");
  // B lost its NeedsNeedy but keeps its Holder: a component is left out, not the whole object.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(engine->world().FindAll<Needy>(true).size(), 1u) << "only D's holder is there";
  EXPECT_EQ(engine->world().FindFirst<NeedsNeedy>(true), nullptr)
      << "B needed A's Needy, which was left out";
  // Once for A, whose reference leads nowhere, and once for C, which never names a holder.
  EXPECT_EQ(log.CountContaining("required field 'holder' is not set", LogLevel::Error), 2);
  EXPECT_EQ(log.CountContaining("required field 'needy' is not set", LogLevel::Error), 1);
  ASSERT_EQ(engine->world().FindAll<NeedsTwo>(true).size(), 1u) << "one item or both missing";
  EXPECT_EQ(engine->world().FindFirst<NeedsTwo>(true)->object()->name(), "G");
}

// Three links: a complete one, one without the field, and one naming a file that does not exist.
// The last two must fail alike, and the components needing them go too.
TEST_F(ContentTest, AConfigurationAssetMissingARequiredFieldDoesNotLoad) {
  content.Write("config/link_ok.json",
                R"({"type": "LinkSO", "fields": {"target": "config/small.json"}})");
  content.Write("config/link_empty.json", R"({"type": "LinkSO", "fields": {}})");
  content.Write("config/link_dangling.json",
                R"({"type": "LinkSO", "fields": {"target": "config/none.json"}})");
  LogCapture log;
  Load(R"({"objects": [
    {"name": "Ok", "components": [{"type": "NeedsLink", "fields": {"link": "config/link_ok.json"}}]},
    {"name": "Empty", "components": [{"type": "NeedsLink", "fields": {"link": "config/link_empty.json"}}]},
    {"name": "Dangling", "components": [{"type": "NeedsLink", "fields": {"link": "config/link_dangling.json"}}]}]})");
  std::vector<NeedsLink*> made = engine->world().FindAll<NeedsLink>(true);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->object()->name(), "Ok");
  EXPECT_EQ(made[0]->link->target->delay, 0.5f);
  // Each failing asset must be named together with its unset field in one entry, so the two
  // failures can be told apart.
  for (const char* file : {"config/link_empty.json", "config/link_dangling.json"}) {
    bool named = false;
    for (const auto& e : log.Entries())
      named = named || (e.level == LogLevel::Error && e.text.find(file) != std::string::npos &&
                        e.text.find("required field 'target' is not set") != std::string::npos);
    EXPECT_TRUE(named) << file;
  }
  // For the dangling link the missing target file is reported as well, not just the field left
  // unset.
  EXPECT_GE(log.CountContaining("config/none.json", LogLevel::Error), 1);
}

// A sprite's options come from content: a region outside its picture is refused (on a packed
// texture page it would show the neighbours), numbers no float holds are ignored.
TEST_F(ContentTest, SpriteOptionsAreCheckedAgainstThePicture) {
  // No scene is needed; the engine is started for its content folder, from which the sprite is
  // loaded below.
  Start();
  // A picture 4 wide and 2 high, so eight pixels; the regions below are measured against this
  // size.
  ASSERT_TRUE(SavePng(Texture(4, 2, std::vector<Color32>(8, Color32(255, 0, 0))),
                      content.dir() + "/red.png"));
  // The first region starts at 1 and is 3 wide, so it just reaches the edge at 4. The second would
  // reach 5, the third starts at -1 and the fourth has no width: all refused. The last has a
  // number too large for a float, so the sprite loads with the whole picture and 100 pixels per
  // unit.
  const struct {
    const char* options;
    bool loads;
    Rect rect;
    float ppu;
  } cases[] = {{R"({"rect": [1, 0, 3, 2], "ppu": 50})", true, Rect(1, 0, 3, 2), 50},
               {R"({"rect": [2, 0, 3, 2]})", false, {}, 0},
               {R"({"rect": [-1, 0, 2, 2]})", false, {}, 0},
               {R"({"rect": [0, 0, 0, 2]})", false, {}, 0},
               {R"({"ppu": 1e300})", true, Rect(0, 0, 4, 2), 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Json options = Json::parse(c.options);
    std::string error;
    // The untyped load returns a plain pointer; the cast is right because Sprite was the type
    // asked for.
    auto sprite = std::static_pointer_cast<Sprite>(
        AssetStore::LoadUntyped("red.png", typeid(Sprite), &error, &options));
    ASSERT_EQ(sprite != nullptr, c.loads) << error;
    if (!sprite) {
      // A refused sprite must say which option was wrong.
      EXPECT_NE(error.find("rect"), std::string::npos);
      continue;
    }
    EXPECT_EQ(sprite->rect, c.rect);
    EXPECT_EQ(sprite->pixelsPerUnit, c.ppu);
  }
}

TEST_F(ContentTest, AMissingOrBrokenSceneFileIsAnErrorAndTheCurrentSceneStays) {
  const std::string good = R"({"objects": [{"name": "Kept", "components": [{"type": "Holder"}]}]})";
  // The old Holder is still found, nothing was reported as loaded, and the failure is announced
  // exactly once. The log passed in must therefore cover one failed load and nothing else.
  auto expectKept = [&](const LogCapture& log, const std::string& what) {
    EXPECT_NE(engine->world().FindFirst<Holder>(true), nullptr) << what;
    EXPECT_EQ(log.CountContaining("loaded", LogLevel::Info), 0) << what;
    EXPECT_EQ(log.CountContaining("Scene 'main' cannot be loaded; the current scene stays.",
                                  LogLevel::Error),
              1)
        << what;
  };
  struct Case {
    std::string text;
    const char* said;  // what the error says, where the text is no JSON with its place
  } cases[] = {
      {"", "line 1, column 1: syntax error while parsing value - unexpected end of input"},
      {"{ not json", "line 1, column 4: syntax error while parsing object key - invalid literal"},
      {"{\"objects\": [\n  {\"name\": \"A\",\n", "line 3, column 1: syntax error"},
      {std::string(300, '[') + std::string(300, ']'), "line 1, column 257: nested deeper than 256"},
      {R"({"objects": 3})", "a scene file is a JSON object with \"objects\": [...]"},
      {R"([1, 2])", "a scene file is a JSON object with \"objects\": [...]"},
  };
  for (const Case& c : cases) {
    // Loads a good scene anew for each case, and before the log capture begins, so that its own
    // messages are not counted against the bad one.
    ASSERT_NE(Load(good), nullptr);
    LogCapture log;
    Load(c.text);
    EXPECT_EQ(log.CountContaining("scenes/main.json: " + std::string(c.said), LogLevel::Error), 1)
        << c.text.substr(0, 40) << "\n"
        << (log.Entries().empty() ? "" : log.Entries().front().text);
    expectKept(log, c.text.substr(0, 40));
  }
  // Loaded directly from here on, as the fixture's Load would write the file again. The scene that
  // must stay is the good one from the last round.
  std::remove((content.dir() + "/scenes/main.json").c_str());
  {
    LogCapture log;
    engine->world().scenes().Load("main");
    engine->Step(1.0f / 60, {});
    EXPECT_GE(log.CountContaining("scenes/main.json", LogLevel::Error), 1);
    expectKept(log, "missing");
  }
  // A folder where the file should be is not an empty file.
  std::filesystem::create_directory(content.dir() + "/scenes/main.json");
  LogCapture log;
  // The asynchronous load gives back an object to ask for the outcome; a failed load must count as
  // done too, or a caller waiting for it would wait for ever.
  auto op = engine->world().scenes().LoadAsync("main");
  engine->Step(1.0f / 60, {});
  EXPECT_GE(log.CountContaining("folder", LogLevel::Error), 1);
  expectKept(log, "folder");
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  // A folder under the asset's path does not count as an existing asset.
  EXPECT_FALSE(AssetStore::Exists("scenes/main.json"));
}

}  // namespace
