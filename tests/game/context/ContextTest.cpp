// The screen controller base, through a derived controller as the screens define theirs.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/draw/Texture.h"
#include "engine/render/Render.h"
#include "game/Context.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/back/AndroidBackEvent.h"

using namespace engine;

namespace {

class TestScreen final : public Context {
 public:
  int backPresses = 0;
  bool fadeOngoingWhenCreated = true;
  void OnCreate() override {
    // What the home menu does in its creation step: cover the screen in white at once.
    screenFader->SetOpaque(Color::White());
    fadeOngoingWhenCreated = screenFader->Ongoing();
  }
  void AndroidBackButtonDown() override { ++backPresses; }
  static void Reflect(TypeBuilder<TestScreen>& t) {
    t.Base<Context>().Order(Context::kExecutionOrder);
  }
};

class ContextTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    RegisterContextTypes();
    RegisterComponent<TestScreen>("TestScreen");
    KopLib::AndroidBack::RegisterAndroidBackTypes();
    RegisterRenderTypes();
  }
};

TEST_F(ContextTest, SoundDatabaseIsTheOneOfTheConfiguration) {
  Start();
  TestScreen screen;
  EXPECT_EQ(screen.SoundDatabase(), nullptr) << "no configuration, no database";
  auto config = std::make_shared<GameConfigSO>();
  config->soundDatabase = std::make_shared<SoundDatabaseSO>();
  screen.gameConfig = config;
  EXPECT_EQ(screen.SoundDatabase().get(), config->soundDatabase.get());
  auto other = std::make_shared<GameConfigSO>();
  other->soundDatabase = std::make_shared<SoundDatabaseSO>();
  screen.gameConfig = other;
  EXPECT_EQ(screen.SoundDatabase().get(), other->soundDatabase.get())
      << "follows the configuration";
}

// A scene as the screens are configured: the controller listed before its fader, the
// back-button watcher's event bound to the controller's back action by name.
TEST_F(ContextTest, SceneWiresTheConfigurationTheFaderAndTheBackButton) {
  // The smallest whole configuration: one 2 x 1 table of one picture.
  ASSERT_TRUE(SavePng(Texture(1, 1, {Color32(255, 255, 255)}), content.dir() + "/card.png"));
  content.Write("prefabs/card.json", R"({"objects": [{"name": "Card"}]})");
  content.Write("config/card_sun.json",
                R"({"type": "CardSO", "fields": {"visualFront": "card.png"}})");
  content.Write("config/cards.json", R"({"type": "CardDatabaseSO", "fields": {
    "cardPrefab": "prefabs/card.json", "cards": ["config/card_sun.json"]}})");
  content.Write("config/visuals.json",
                R"({"type": "VisualDatabaseSO", "fields": {"cardBackVisual": "card.png"}})");
  content.Write("config/sounds.json", R"({"type": "SoundDatabaseSO", "fields": {}})");
  content.Write("config/game.json", R"({"type": "GameConfigSO", "fields": {
    "tableSetups": [{"columns": 2, "rows": 1}], "cardDatabase": "config/cards.json",
    "visualDatabase": "config/visuals.json", "soundDatabase": "config/sounds.json"}})");
  content.Write("scenes/screen.json", R"({"objects": [
    {"id": "screen", "name": "Screen", "components": [{"type": "TestScreen", "fields": {
      "gameConfig": "config/game.json", "screenFader": "#fader"}}]},
    {"id": "fader", "name": "Fader", "components": [{"type": "ScreenFader"}],
     "children": [{"name": "Cover", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "Back", "components": [{"type": "AndroidBackEvent", "fields": {"onAndroidBackButtonDown": [
      {"target": "#screen", "component": "TestScreen", "op": "AndroidBackButtonDown"}]}}]}]})");
  Start({"screen"});
  LoadScene("screen");
  auto* screen = Find("Screen")->GetComponent<TestScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->gameConfig);
  EXPECT_EQ(screen->SoundDatabase(), AssetStore::Load<SoundDatabaseSO>("config/sounds.json"));
  ASSERT_TRUE(screen->screenFader);
  EXPECT_EQ(screen->screenFader->object(), Find("Fader"));

  // The fader's creation step came first: the controller's white cover is what remains.
  EXPECT_EQ(Find("Cover")->GetComponent<SpriteRenderer>()->color(), Color::White());
  EXPECT_FALSE(screen->fadeOngoingWhenCreated);

  Application::SetPlatform(Platform::Android);
  backend().PressKey(Key::Escape);
  Frames(3);
  EXPECT_EQ(screen->backPresses, 1);
}

}  // namespace
