// The camera that keeps at least a 16:9 width visible.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/viewport/UnzoomOnNarrowViewports.h"
#include "toolkit/viewport/ViewportTypes.h"

using namespace engine;

namespace {

// Checks the component that enlarges the main camera's orthographic size on screens narrower than
// 16:9, so that the visible width does not shrink below that shape. The tests set a screen size,
// create a camera and then the adapter, and read the size back at once or after a number of
// frames. They cover when the adapting happens, that it starts from the authored size, and that an
// unchanged screen lets the engine idle.
class UnzoomTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    RegisterViewportTypes();
  }
  Camera* MakeCamera(float size = 5) {
    Camera* c = world().CreateObject("Camera")->AddComponent<Camera>();
    c->orthographicSize = size;
    return c;
  }
};

// The authored size 5 is multiplied by 16:9 over the screen's ratio when the screen is narrower:
// 1024x768 gives 5 * 1.7778 / 1.3333 = 6.6667 and 1280x800 gives 5 * 1.7778 / 1.6 = 5.5556.
// Screens of 16:9 or wider keep 5.
TEST_F(UnzoomTest, WorkedValuesForCommonScreens) {
  struct Case {
    int width, height;
    float size;
  };
  for (Case c : {Case{1024, 768, 6.6667f}, Case{1280, 800, 5.5556f}, Case{1280, 720, 5},
                 Case{1440, 720, 5}, Case{2520, 1080, 5}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Start();
    // Screen size and camera come before the adapter, which reads both while it is being created.
    Screen::SetSize(c.width, c.height);
    Camera* camera = MakeCamera();
    world().CreateObject("Adapter")->AddComponent<UnzoomOnNarrowViewports>();
    EXPECT_NEAR(camera->orthographicSize, c.size, 1e-4f)
        << "adapted when created, with the main camera";
  }
}

TEST_F(UnzoomTest, FollowsAChangeOfShapeEveryNthFrame) {
  Start();
  Screen::SetSize(1024, 768);
  Camera* camera = MakeCamera();
  world().CreateObject("Adapter")->AddComponent<UnzoomOnNarrowViewports>();
  ASSERT_NEAR(camera->orthographicSize, 6.6667f, 1e-4f);
  Frames(15);  // one whole round: the next look is again 15 frames away
  EXPECT_EQ(engine().SecondsUntilNextFrame(), std::numeric_limits<double>::infinity())
      << "a screen that keeps its shape asks for no frames";
  Screen::SetSize(2520, 1080);  // rotated to 21:9
  // One frame short of the round of 15, so the new shape must not have been noticed yet.
  Frames(14);
  EXPECT_NEAR(camera->orthographicSize, 6.6667f, 1e-4f) << "not before the 15th frame";
  EXPECT_EQ(engine().SecondsUntilNextFrame(), 0)
      << "the frames up to the next look come even when nothing else moves";
  Frame();
  EXPECT_FLOAT_EQ(camera->orthographicSize, 5) << "back to the authored size, not the last one";
  Screen::SetSize(1280, 800);
  Frames(15);
  EXPECT_NEAR(camera->orthographicSize, 5.5556f, 1e-4f);
}

// The scene-loaded notification comes after creation and before the first frame, so it shows
// which of the two moments adapted the camera.
TEST_F(UnzoomTest, InitialRescaleChoosesCreationOrFirstFrame) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "initialRescale " << mode);
    // A recalculation interval of 100 keeps the periodic check out of the way, so that only the
    // initial rescale can explain the sizes seen.
    content.Write("scenes/s.json", R"({"objects": [
      {"name": "Adapter", "components": [{"type": "UnzoomOnNarrowViewports", "fields": {
        "camera": "#cam", "initialRescale": )" +
                                       std::to_string(mode) +
                                       R"(, "recalculateEveryNthFrame": 100}}]},
      {"id": "cam", "name": "Camera", "components": [{"type": "Camera", "fields": {"orthographicSize": 5}}]}]})");
    Start({"s"});
    Screen::SetSize(1024, 768);
    float atNotification = 0;
    // The size is recorded inside the notification because by the time LoadScene returns both
    // modes have adapted the camera and look the same.
    world().scenes().AddLoadedListener([&](const SceneInfo&, SceneLoadMode) {
      atNotification = Camera::main()->orthographicSize;
    });
    LoadScene("s");
    EXPECT_NEAR(atNotification, mode == 0 ? 6.6667f : 5.0f, 1e-4f);
    EXPECT_NEAR(Camera::main()->orthographicSize, 6.6667f, 1e-4f);
  }
}

TEST_F(UnzoomTest, WithoutACameraItSaysSoAndDoesNothing) {
  Start();
  LogCapture log;
  world().CreateObject("Adapter")->AddComponent<UnzoomOnNarrowViewports>();
  // Forty frames cover more than two rounds of 15, so an error repeated at each look would be
  // counted more than once.
  Frames(40);
  EXPECT_EQ(log.CountContaining("has no camera", LogLevel::Error), 1);
}

}  // namespace
