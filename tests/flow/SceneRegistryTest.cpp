// The scene registry over real scene loads: the previously loaded scene, scenes as names, the
// asynchronous load's activation permission, scenes missing from the build, and the exit action.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/SystemSetup.h"
#include "engine/backend/headless/Headless.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "flow/VeltPlayerApp.h"
#include "game/GameController.h"
#include "tests/support/GameHarness.h"

namespace {

using Scenes = VeltPlayerApp::Scenes;

class SceneRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::SetPlatform(engine::Platform::Desktop);
    // The game and result screens opened without the menu would only warn; give them choices.
    h.Start();
    GameController::gameType = GameController::GameType::Multiplayer;
    GameController::tableSetupIndex = 0;
  }
  std::string Active() { return h.Scene(); }

  testsupport::GameHarness h{3};
};

// After each load of the road start -> home -> game -> result -> replay, the scene loaded before
// it, and which of the four scenes counts as the previous one.
TEST_F(SceneRegistryTest, PreviouslyLoadedFollowsTheRoad) {
  const Scenes::Scene* all[] = {&Scenes::Startup(), &Scenes::Home(), &Scenes::Game(),
                                &Scenes::Final()};
  struct Step {
    const Scenes::Scene* load;  // null: the start itself
    std::optional<std::string> previous;
    int wasPrevious;  // index into `all`, -1 for none
  };
  const Step road[] = {
      {nullptr, std::nullopt, -1},     {&Scenes::Home(), "0 Startup", 0},
      {&Scenes::Game(), "1 Home", 1},  {&Scenes::Final(), "2 Game", 2},
      {&Scenes::Game(), "3 Final", 3},
  };
  for (const Step& s : road) {
    const std::string name = s.load ? s.load->Name() : "0 Startup";
    SCOPED_TRACE(name + " after " + s.previous.value_or("nothing"));
    if (s.load) {
      s.load->Load();
      EXPECT_EQ(Active(), s.previous.value_or("")) << "a load replaces the scene in the next frame";
      h.Step();
    }
    ASSERT_EQ(Active(), name);
    EXPECT_EQ(Scenes::PreviouslyLoaded(), s.previous);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(all[i]->WasPrevious(), i == s.wasPrevious) << all[i]->Name();
  }
}

TEST_F(SceneRegistryTest, ScenesReadAsTheirBuildNames) {
  const std::string game = Scenes::Game();
  EXPECT_EQ(game, "2 Game");
  EXPECT_EQ(static_cast<const std::string&>(Scenes::Startup()), "0 Startup");
  EXPECT_EQ(Scenes::Home().Name(), "1 Home");
  EXPECT_EQ(Scenes::Final().Name(), "3 Final");
  EXPECT_EQ(h.world().scenes().BuildIndexOf(Scenes::Final().Name()), 3)
      << "the build order is fixed";
}

TEST_F(SceneRegistryTest, NextAndRestartGoByBuildIndex) {
  Scenes::Home().Load();
  h.Step();
  Scenes::LoadNextScene();
  h.Step();
  EXPECT_EQ(Active(), "2 Game");
  Scenes::RestartCurrentScene();
  h.Step();
  EXPECT_EQ(Active(), "2 Game");
  EXPECT_EQ(Scenes::PreviouslyLoaded(), "2 Game") << "a restart counts as a load";
}

TEST_F(SceneRegistryTest, AsyncLoadWaitsForItsActivationPermission) {
  Scenes::Final().Load();
  h.Step();
  auto op = Scenes::Home().LoadAsync(false);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->allowSceneActivation);
  h.Seconds(1);
  EXPECT_EQ(Active(), "3 Final") << "not activated yet";
  EXPECT_FALSE(op->isDone());
  EXPECT_LT(op->progress(), 1.0f);
  EXPECT_EQ(Scenes::PreviouslyLoaded(), "0 Startup") << "no load has been reported";

  op->allowSceneActivation = true;
  h.Step();
  EXPECT_EQ(Active(), "1 Home");
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_TRUE(Scenes::Final().WasPrevious());

  auto now = Scenes::Game().LoadAsync(true);
  h.Step();
  EXPECT_EQ(Active(), "2 Game") << "allowed at once, it loads like a plain load";
  EXPECT_TRUE(now->isDone());
}

TEST_F(SceneRegistryTest, ExitSendsTheApplicationToTheBackground) {
  std::string why;
  EXPECT_TRUE(VeltPlayerApp::Exit(&why)) << why;
  EXPECT_EQ(h.input().backgroundRequests(), 1);
  EXPECT_EQ(Active(), "0 Startup") << "the application goes on running";
  EXPECT_TRUE(VeltPlayerApp::Exit());
  EXPECT_EQ(h.input().backgroundRequests(), 2);
}

TEST(SceneRegistryWithoutBridge, ExitReportsTheMissingBridge) {
  // An engine whose services no backend has filled in: the default has no bridge.
  auto engine = testsupport::MakeGameEngine(1);
  std::string why;
  EXPECT_FALSE(VeltPlayerApp::Exit(&why));
  EXPECT_FALSE(why.empty());
}

// A build whose list lacks some of the registry's scenes: one warning per missing name at the
// registry's first use, none for the scenes that are there, none again later.
TEST(SceneRegistryMissingScenes, WarnsOncePerSceneMissingFromTheBuild) {
  testsupport::ResetSystemState();
  engine::LogCapture log;
  {
    engine::Engine::Options o;
    o.contentDir = testsupport::ContentDir();
    o.buildList = {"0 Startup", "1 Home"};
    engine::Engine engine(o);
    RegisterSystem(engine);
    engine::HeadlessBackend backend(engine);
    engine.world().scenes().Load(0);
    backend.Step();
    Scenes::Home().Load();
    backend.RunFrames(3);
    ASSERT_EQ(engine.world().scenes().activeScene().name, "1 Home");
    Scenes::Final().Load();  // not in this build: the scene manager's error, nothing changes
    backend.RunFrames(2);
    EXPECT_EQ(engine.world().scenes().activeScene().name, "1 Home");
  }
  auto warning = [](const char* scene) {
    return engine::Format(
        "Scene called '{0}', referenced in VeltPlayerApp, is not included in build.", scene);
  };
  EXPECT_EQ(log.Count(warning("2 Game"), engine::LogLevel::Warning), 1);
  EXPECT_EQ(log.Count(warning("3 Final"), engine::LogLevel::Warning), 1);
  EXPECT_EQ(log.CountContaining("referenced in VeltPlayerApp"), 2)
      << "none for the scenes in the build";
  testsupport::ResetSystemState();
}

}  // namespace
