// Integrity of the authored content: every asset that a scene, template, configuration or
// animation file names is there and loads through the engine as its type; every scene of the
// build loads and runs without a complaint and is wired the way the screens rely on; and the
// configuration holds everything the game reads from it without checking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/SystemSetup.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/draw/Font.h"
#include "engine/draw/Texture.h"
#include "engine/draw/Utf8.h"
#include "engine/render/Render.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Graphic.h"
#include "flow/Jingle.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/Context.h"
#include "game/GameConfig.h"
#include "tests/support/GameHarness.h"
#include "toolkit/back/AndroidBackEvent.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"
#include "toolkit/viewport/SafeFrame.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What the game and final screens say when they are opened without the home menu before them.
constexpr const char* kOpenedDirectly =
    "Opening Game Scene directly in Editor, using simulated values.";

// The authored folders; every file in them is JSON.
const char* const kAuthoredFolders[] = {"scenes", "prefabs", "config", "anim"};

struct ContentFile {
  std::string path;  // resource path, e.g. "config/game.json"
  json root;
};

// One asset named by a content file: a path string, or a {"path": ...} object with options.
struct AssetRef {
  std::string file;
  std::string where;  // the value's place in the file, as a JSON pointer
  std::string path;
  json options;  // the whole {"path": ...} object, or null
  std::string Describe() const { return file + " " + where + " -> " + path; }
};

bool NamesAnAsset(const std::string& s) {
  for (const char* ext : {".png", ".wav", ".ogg", ".json", ".ttf"})
    if (s.ends_with(ext)) return true;
  return false;
}

void CollectRefs(const json& j, const std::string& file, const std::string& where,
                 std::vector<AssetRef>& out) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (NamesAnAsset(s)) out.push_back({file, where, s, nullptr});
  } else if (j.is_object()) {
    if (auto p = j.find("path"); p != j.end() && p->is_string()) {
      out.push_back({file, where, p->get<std::string>(), j});
      return;
    }
    for (const auto& [key, value] : j.items()) CollectRefs(value, file, where + "/" + key, out);
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      CollectRefs(j[i], file, where + "/" + std::to_string(i), out);
  }
}

// Every authored file, read and parsed once for the whole program.
const std::vector<ContentFile>& AuthoredFiles() {
  static const std::vector<ContentFile> files = [] {
    std::vector<ContentFile> out;
    const fs::path root = testsupport::ContentDir();
    for (const char* folder : kAuthoredFolders) {
      if (!fs::is_directory(root / folder)) continue;
      for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
        // Hidden files (a folder's placeholder) are not content.
        if (!e.is_regular_file() || e.path().filename().string().starts_with(".")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Lexically: the folders are links into the source tree, which a resolved path would
        // follow.
        out.push_back({e.path().lexically_relative(root).generic_string(),
                       json::parse(text, nullptr, false)});
      }
    }
    std::sort(out.begin(), out.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    return out;
  }();
  return files;
}

const json* FileJson(const std::string& path) {
  for (const ContentFile& f : AuthoredFiles())
    if (f.path == path) return &f.root;
  return nullptr;
}

// Lines logged as warnings or errors, one per line, for a failure message.
std::string Complaints(const engine::LogCapture& log, const std::set<std::string>& expected = {}) {
  std::string out;
  for (const engine::LogEntry& e : log.Entries()) {
    if (e.level < engine::LogLevel::Warning || expected.count(e.text)) continue;
    out += (e.level == engine::LogLevel::Error ? "error: " : "warning: ") + e.text + "\n";
  }
  return out;
}

// The child named by a track path ("" is the object itself, "Paw/Pad" a grandchild), first
// match by name at each step, as the animator looks it up.
engine::Transform* FindPath(engine::Transform& root, const std::string& path) {
  engine::Transform* t = &root;
  std::size_t start = 0;
  while (t && start < path.size()) {
    std::size_t slash = path.find('/', start);
    std::string name =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    engine::Transform* next = nullptr;
    for (engine::Transform* c : t->children())
      if (c->object()->name() == name) {
        next = c;
        break;
      }
    t = next;
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  return t;
}

// Every object of a scene file, depth first, so that "#id" references can be followed.
void IndexObjects(const json& list, std::map<std::string, const json*>& byId,
                  std::vector<const json*>& all) {
  if (!list.is_array()) return;
  for (const json& o : list) {
    all.push_back(&o);
    if (o.contains("id") && o["id"].is_string()) byId[o["id"].get<std::string>()] = &o;
    if (o.contains("children")) IndexObjects(o["children"], byId, all);
  }
}

bool HasComponentType(const json& object, const std::string& type) {
  if (!object.contains("components") || !object["components"].is_array()) return false;
  for (const json& c : object["components"])
    if (c.value("type", "") == type) return true;
  return false;
}

// ---- The files and the assets they name ----

TEST(ContentReferences, EveryAuthoredFileIsAJsonObject) {
  std::set<std::string> folders;
  for (const ContentFile& f : AuthoredFiles()) {
    EXPECT_TRUE(f.path.ends_with(".json")) << f.path << " is not a content file";
    EXPECT_TRUE(f.root.is_object()) << f.path << " is not a JSON object";
    folders.insert(f.path.substr(0, f.path.find('/')));
  }
  for (const char* folder : kAuthoredFolders)
    EXPECT_TRUE(folders.count(folder)) << "no files in " << folder;
}

// Loads one named asset as the type its name or its contents tell; `kinds` counts what was seen.
void ExpectLoads(const AssetRef& ref, std::map<std::string, int>& kinds) {
  ASSERT_TRUE(engine::AssetStore::Exists(ref.path)) << "missing or unsafe path";
  engine::LogCapture log;
  std::string error;
  const json* options = ref.options.is_null() ? nullptr : &ref.options;
  if (ref.path.ends_with(".png")) {
    ++kinds["sprite"];
    auto sprite = std::static_pointer_cast<engine::Sprite>(
        engine::AssetStore::LoadUntyped(ref.path, typeid(engine::Sprite), &error, options));
    ASSERT_TRUE(sprite && sprite->texture) << error;
    const engine::Texture& tex = *sprite->texture;
    EXPECT_FALSE(tex.empty());
    const engine::Rect& r = sprite->rect;
    EXPECT_TRUE(r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
                r.x + r.width <= tex.width() && r.y + r.height <= tex.height())
        << "the sprite's rect leaves its picture";
    EXPECT_GT(sprite->pixelsPerUnit, 0);
  } else if (ref.path.ends_with(".wav") || ref.path.ends_with(".ogg")) {
    ++kinds["clip"];
    auto clip = engine::AssetStore::Load<engine::AudioClip>(ref.path, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->FrameCount(), 0u);
  } else if (ref.path.ends_with(".ttf")) {
    ++kinds["font"];
    auto font = engine::AssetStore::Load<engine::Font>(ref.path, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_TRUE(font->HasGlyph(U'0'));
  } else {
    // A JSON asset says what it is: an object template has "objects", the others a "type".
    const json* file = FileJson(ref.path);
    ASSERT_NE(file, nullptr) << "names a file outside the authored folders";
    const std::string type = file->value("type", "");
    std::shared_ptr<void> asset;
    if (file->contains("objects")) {
      ++kinds["template"];
      asset = engine::AssetStore::LoadUntyped(ref.path, typeid(engine::Prefab), &error);
    } else if (type == "AnimationClip") {
      ++kinds["animation"];
      asset = engine::AssetStore::LoadUntyped(ref.path, typeid(engine::AnimationClip), &error);
    } else if (type == "AnimatorController") {
      ++kinds["controller"];
      asset = engine::AssetStore::LoadUntyped(ref.path, typeid(engine::AnimatorController), &error);
    } else {
      ++kinds["configuration"];
      const engine::TypeInfo* info = engine::TypeRegistry::Find(type);
      ASSERT_TRUE(info && info->kind == engine::TypeInfo::Kind::Asset)
          << "\"" << type << "\" is not a configuration asset type";
      asset = engine::AssetStore::LoadUntyped(ref.path, info->type, &error);
    }
    EXPECT_TRUE(asset) << error;
  }
  // A field the loader could not read is logged and skipped, not refused.
  EXPECT_EQ(Complaints(log), "");
}

TEST(ContentReferences, EveryNamedAssetExistsAndLoadsAsItsType) {
  testsupport::GameHarness game;  // the engine's loaders and the system's asset types
  std::vector<AssetRef> refs;
  for (const ContentFile& f : AuthoredFiles()) CollectRefs(f.root, f.path, "", refs);
  ASSERT_GT(refs.size(), 50u) << "the walk found next to nothing";
  std::set<std::string> done;
  std::map<std::string, int> kinds;
  for (const AssetRef& ref : refs) {
    // The same file with other options is another sprite.
    if (!done.insert(ref.path + (ref.options.is_null() ? "" : ref.options.dump())).second) continue;
    SCOPED_TRACE(ref.Describe());
    ExpectLoads(ref, kinds);
  }
  for (const char* kind :
       {"sprite", "clip", "font", "template", "animation", "controller", "configuration"})
    EXPECT_GT(kinds[kind], 0) << "no " << kind << " is named anywhere";
}

TEST(ContentReferences, TheBuildListsExactlyTheSceneFiles) {
  std::set<std::string> files, built;
  for (const ContentFile& f : AuthoredFiles())
    if (f.path.starts_with("scenes/")) files.insert(f.path);
  for (const std::string& name : BuildList()) built.insert("scenes/" + name + ".json");
  EXPECT_EQ(files, built);
}

// ---- Every scene of the build, opened directly ----

class BuildScene : public ::testing::TestWithParam<std::string> {
 protected:
  const std::string& scene() const { return GetParam(); }
  bool IsStartup() const { return scene() == BuildList().front(); }
};

TEST_P(BuildScene, LoadsAndRunsWithoutAComplaint) {
  engine::LogCapture log;
  testsupport::GameHarness game;
  game.Load(scene());
  ASSERT_EQ(game.Scene(), scene());
  // Past the first frames: the fade-in, the deal and the first animations have run.
  game.Seconds(2);
  EXPECT_EQ(Complaints(log, {kOpenedDirectly}), "");
  EXPECT_LE(log.Count(kOpenedDirectly, engine::LogLevel::Warning), 1);
}

TEST_P(BuildScene, HasOneCameraAndTheScreensFaderAndBackButton) {
  testsupport::GameHarness game;
  game.Load(scene());
  engine::World& world = game.world();
  EXPECT_EQ(world.FindAll<engine::Camera>(true).size(), 1u);
  auto controllers = world.FindAll<Context>(true);
  if (IsStartup()) {
    // The jingle's scene has no screen controller and nothing to go back from.
    EXPECT_EQ(world.FindAll<Tovana::Animation::Jingle>(true).size(), 1u);
    EXPECT_TRUE(controllers.empty());
    return;
  }
  ASSERT_EQ(controllers.size(), 1u);
  Context* controller = controllers.front();
  auto faders = world.FindAll<KopLib::ScreenFader::ScreenFader>(true);
  ASSERT_EQ(faders.size(), 1u);
  EXPECT_EQ(controller->screenFader.get(), faders.front());
  EXPECT_TRUE(controller->gameConfig);

  auto watchers = world.FindAll<KopLib::AndroidBack::AndroidBackEvent>(true);
  ASSERT_EQ(watchers.size(), 1u);
  EXPECT_EQ(watchers.front()->onAndroidBackButtonDown.listenerCount(), 1);
  EXPECT_FALSE(watchers.front()->justExitTheApp) << "the back button must go through the screen";

  // The one call of the watcher's event is the controller's back action.
  const json* file = FileJson("scenes/" + scene() + ".json");
  ASSERT_NE(file, nullptr);
  std::map<std::string, const json*> byId;
  std::vector<const json*> all;
  IndexObjects((*file)["objects"], byId, all);
  const json* call = nullptr;
  for (const json* o : all) {
    if (!o->contains("components") || !(*o)["components"].is_array()) continue;
    for (const json& c : (*o)["components"]) {
      if (c.value("type", "") == "AndroidBackEvent") {
        const json& calls = c["fields"]["onAndroidBackButtonDown"];
        ASSERT_TRUE(calls.is_array() && calls.size() == 1);
        call = &calls[0];
      }
    }
  }
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->value("op", ""), "AndroidBackButtonDown");
  const std::string target = call->value("target", "");
  ASSERT_TRUE(target.starts_with("#") && byId.count(target.substr(1))) << target;
  EXPECT_TRUE(HasComponentType(*byId[target.substr(1)], controller->typeName()))
      << target << " is not the object of the screen controller " << controller->typeName();
  if (call->contains("component")) {
    EXPECT_EQ(call->value("component", ""), controller->typeName());
  }
}

TEST_P(BuildScene, AnimationsReachWhatTheyMoveAndTheNamesTheCodeUses) {
  testsupport::GameHarness game;
  game.Load(scene());
  engine::World& world = game.world();
  for (engine::Animator* animator : world.FindAll<engine::Animator>(true)) {
    const std::string who = animator->object()->name();
    ASSERT_TRUE(animator->controller()) << who << " has no controller";
    for (const auto& state : animator->controller()->states()) {
      if (!state.clip) continue;
      SCOPED_TRACE(who + ", state " + state.name + ", clip " + state.clip->path());
      for (const engine::ClipTrack& track : state.clip->tracks()) {
        engine::Transform* t = FindPath(animator->transform(), track.path);
        ASSERT_NE(t, nullptr) << "no object at \"" << track.path << "\"";
        if (track.color.any() || !track.sprites.empty()) {
          EXPECT_NE(t->object()->GetComponent<engine::SpriteRenderer>(), nullptr) << track.path;
        }
      }
      for (const engine::ClipEvent& event : state.clip->events()) {
        bool received = false;
        for (const auto& c : animator->object()->components())
          received = received || (c->type() && c->type()->FindOperation(event.op));
        EXPECT_TRUE(received) << "nobody on " << who << " receives " << event.op;
      }
    }
  }
  // The triggers and states the system asks for by name.
  for (BearArm* arm : world.FindAll<BearArm>(true)) {
    auto* animator = arm->object()->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator && animator->controller()) << arm->object()->name();
    EXPECT_TRUE(animator->controller()->HasTrigger("deal")) << arm->object()->name();
    EXPECT_TRUE(animator->controller()->HasTrigger("uncover")) << arm->object()->name();
  }
  for (auto* jingle : world.FindAll<Tovana::Animation::Jingle>(true)) {
    ASSERT_TRUE(jingle->animator && jingle->animator->controller());
    EXPECT_GE(jingle->animator->controller()->FindState("Jingle"), 0);
    ASSERT_TRUE(jingle->audioSource);
    EXPECT_TRUE(jingle->audioSource->clip()) << "the jingle has no sound";
  }
}

TEST_P(BuildScene, TextsHaveEveryLetterInTheirFont) {
  testsupport::GameHarness game;
  game.Load(scene());
  for (engine::Text* text : game.world().FindAll<engine::Text>(true)) {
    auto font = text->EffectiveFont();
    ASSERT_TRUE(font) << text->object()->name();
    for (const engine::CodePoint& cp : engine::DecodeUtf8(text->text())) {
      if (cp.value <= U' ') continue;
      EXPECT_TRUE(font->HasGlyph(cp.value))
          << text->object()->name() << ": U+" << std::hex << static_cast<unsigned>(cp.value);
    }
  }
}

// The whole screen is the scene's: on a 4:3 tablet, a 16:9 screen and a wide phone the scene's
// background art covers all the camera shows, and the safe frame's strips lie beneath it, so
// that what lies outside the 16:9 frame is art, not dark bars.
TEST_P(BuildScene, ItsArtFillsEveryScreenShape) {
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2400, 1080}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    testsupport::GameHarness game;
    engine::Screen::SetSize(w, h);
    game.Load(scene());
    game.Seconds(0.5f);  // the camera has followed the screen's shape
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const engine::Vec3 c = camera->transform().position();
    const float halfH = camera->orthographicSize, halfW = halfH * camera->aspect();
    ASSERT_NEAR(camera->aspect(), static_cast<float>(w) / static_cast<float>(h), 1e-3f);
    // The background: a sprite on the background layer, or the image called Background.
    int backgroundLayer = -1;
    bool covered = false;
    auto covers = [&](engine::Rect local, engine::Vec3 at, engine::Vec3 scale) {
      const float x0 = at.x + local.xMin() * scale.x, x1 = at.x + local.xMax() * scale.x;
      const float y0 = at.y + local.yMin() * scale.y, y1 = at.y + local.yMax() * scale.y;
      return x0 <= c.x - halfW && x1 >= c.x + halfW && y0 <= c.y - halfH && y1 >= c.y + halfH;
    };
    for (engine::SpriteRenderer* r : game.world().FindAll<engine::SpriteRenderer>()) {
      if (r->sortingLayerName() != "Background" || !r->sprite()) continue;
      backgroundLayer = engine::SortingLayers::IndexOf("Background");
      covered = covered || covers(r->sprite()->LocalBounds(), r->transform().position(),
                                  r->transform().lossyScale());
    }
    for (engine::Image* image : game.world().FindAll<engine::Image>()) {
      if (image->object()->name() != "Background") continue;
      const engine::Canvas* canvas = image->object()->GetComponentInParent<engine::Canvas>();
      ASSERT_NE(canvas, nullptr);
      backgroundLayer = engine::SortingLayers::IndexOf(canvas->sortingLayerName());
      covered = covered || covers(image->rectTransform()->rect(), image->transform().position(),
                                  image->transform().lossyScale());
    }
    ASSERT_GE(backgroundLayer, 0) << "the scene has a background";
    EXPECT_TRUE(covered) << "the background leaves part of the screen uncovered";
    for (Tovana::SafeFrame::SafeFrame* frame : game.world().FindAll<Tovana::SafeFrame::SafeFrame>())
      for (engine::SpriteRenderer* strip :
           frame->object()->GetComponentsInChildren<engine::SpriteRenderer>())
        EXPECT_LT(engine::SortingLayers::IndexOf(strip->sortingLayerName()), backgroundLayer)
            << strip->object()->name() << " covers the art";
  }
}

INSTANTIATE_TEST_SUITE_P(Build, BuildScene, ::testing::ValuesIn(BuildList()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// ---- The configuration the game reads without checking ----

class Configuration : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::LogCapture log;
    config = engine::AssetStore::Load<GameConfigSO>("config/game.json");
    ASSERT_TRUE(config);
    ASSERT_EQ(Complaints(log), "");
    ASSERT_TRUE(config->cardDatabase && config->visualDatabase && config->soundDatabase);
  }

  // Every item there and not silent.
  static void ExpectFilled(const AudioClipSet& set, const std::string& what) {
    EXPECT_FALSE(set.items.empty()) << what << " is empty";
    for (const AudioClipRef& clip : set.items) {
      EXPECT_TRUE(clip && clip->FrameCount() > 0) << what << " has an empty entry";
    }
  }

  testsupport::GameHarness game;
  std::shared_ptr<GameConfigSO> config;
};

TEST_F(Configuration, TableSetupsFitTheCardDatabase) {
  // The home menu's small, medium and large tables are setups 0, 1 and 2.
  ASSERT_GE(config->tableSetups.size(), 3u);
  const int definitions = static_cast<int>(config->cardDatabase->cards.size());
  for (std::size_t i = 0; i < config->tableSetups.size(); ++i) {
    const GameConfigSO::TableSetup& s = config->tableSetups[i];
    SCOPED_TRACE("table setup " + std::to_string(i));
    const int cards = s.rows * s.columns;
    EXPECT_GT(s.rows, 0);
    EXPECT_GT(cards, 0);
    EXPECT_EQ(cards % 2, 0) << "a card would have no partner";
    EXPECT_GE(s.columns, 2) << "the deal's pop-in delay divides by columns - 1";
    EXPECT_GE(definitions, cards / 2) << "not enough card definitions for the pairs";
    EXPECT_GT(s.cardScale, 0);
    EXPECT_GT(s.spacing, 0);
  }
  EXPECT_GT(config->backFaceFlipDelay, 0);
}

TEST_F(Configuration, EveryCardHasItsPictureAndSounds) {
  const CardDatabaseSO& db = *config->cardDatabase;
  ASSERT_FALSE(db.cards.empty());
  std::set<const CardSO*> distinct;
  std::set<const engine::Texture*> pictures;
  for (std::size_t i = 0; i < db.cards.size(); ++i) {
    const CardRef& card = db.cards[i];
    ASSERT_TRUE(card) << "card " << i << " of the database did not load";
    SCOPED_TRACE(card->path());
    // Cards match by definition object: a definition listed twice would put four alike on a table.
    EXPECT_TRUE(distinct.insert(card.get()).second) << "listed twice";
    ASSERT_TRUE(card->visualFront && card->visualFront->texture) << "no front picture";
    EXPECT_TRUE(pictures.insert(card->visualFront->texture.get()).second) << "shares its picture";
    ExpectFilled(card->pickupSoundSet, "pickupSoundSet");
    ExpectFilled(card->matchingCoupleVOSet[0], "matchingCoupleVOSet[0]");
    ExpectFilled(card->matchingCoupleVOSet[1], "matchingCoupleVOSet[1]");
  }
  ASSERT_TRUE(config->visualDatabase->cardBackVisual &&
              config->visualDatabase->cardBackVisual->texture);
}

TEST_F(Configuration, CardTemplateMakesACardWithItsParts) {
  ASSERT_TRUE(config->cardDatabase->cardPrefab);
  engine::LogCapture log;
  engine::SceneObject* root = game.world().Instantiate(*config->cardDatabase->cardPrefab);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Complaints(log), "");
  Card* card = root->GetComponent<Card>();
  ASSERT_NE(card, nullptr) << "the template's root carries no Card";
  EXPECT_EQ(card->gameConfig, config);
  EXPECT_TRUE(card->visual && card->visualTransform);
  if (card->visual && card->visualTransform) {
    EXPECT_EQ(&card->visual->transform(), card->visualTransform.get());
  }
  EXPECT_NE(root->GetComponent<engine::BoxCollider2D>(), nullptr) << "the card cannot be tapped";
  EXPECT_GT(card->flipDuration, 0);
}

TEST_F(Configuration, SoundDatabaseHasEverySoundAndSet) {
  const SoundDatabaseSO& sounds = *config->soundDatabase;
  EXPECT_TRUE(sounds.uiClick && sounds.uiClick->FrameCount() > 0);
  EXPECT_TRUE(sounds.cardUncover && sounds.cardUncover->FrameCount() > 0);
  EXPECT_TRUE(sounds.matchSound && sounds.matchSound->FrameCount() > 0);
  EXPECT_TRUE(sounds.missSound && sounds.missSound->FrameCount() > 0);
  EXPECT_TRUE(sounds.pairSoundsVolume > 0 && sounds.pairSoundsVolume < 1)
      << "the pair's effect stays under its voice";
  ExpectFilled(sounds.gameRandomBgVOSet, "gameRandomBgVOSet");
  for (int slot = 0; slot < 2; ++slot) {
    ExpectFilled(sounds.notMatchingCoupleVOSet[slot],
                 "notMatchingCoupleVOSet[" + std::to_string(slot) + "]");
    ExpectFilled(sounds.finalVOSet[slot], "finalVOSet[" + std::to_string(slot) + "]");
  }
  // Optional in the code; the default content has them, so that no result voice contradicts
  // the screen.
  ExpectFilled(sounds.finalTieVOSet, "finalTieVOSet");
  ExpectFilled(sounds.finalSingleplayerVOSet, "finalSingleplayerVOSet");
}

TEST_F(Configuration, MusicTrackListHasItsTwoTracks) {
  // One track per member of the music enumeration: the file lists exactly those.
  const json* file = FileJson("config/music.json");
  ASSERT_NE(file, nullptr);
  const json& listed = (*file)["fields"]["tracks"];
  ASSERT_TRUE(listed.is_array());
  EXPECT_EQ(listed.size(), 2u);

  engine::LogCapture log;
  auto tracks = engine::AssetStore::Load<KopLib::Music::MusicTracklistSO>("config/music.json");
  ASSERT_TRUE(tracks);
  EXPECT_EQ(Complaints(log), "");
  ASSERT_EQ(tracks->tracks.size(), 2u);
  for (const auto& clip : tracks->tracks) EXPECT_TRUE(clip && clip->FrameCount() > 0);
  EXPECT_NE(tracks->tracks[0], tracks->tracks[1]) << "home and game share one track";
}

}  // namespace
