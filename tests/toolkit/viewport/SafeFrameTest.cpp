// The safe frame: letterbox and pillarbox geometry, strip placement, the singleton.
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/viewport/SafeFrame.h"
#include "toolkit/viewport/ViewportTypes.h"

using namespace engine;
using Tovana::SafeFrame::SafeFrame;

namespace {

// Checks where SafeFrame puts its two strips around the largest frame of the input shape that fits
// the camera's view. MakeFrame sets the screen size, makes sure there is a camera, and builds a
// frame object whose strips are its children; the tests then read the geometry straight away or
// after running frames. Later tests change the screen, the camera or the input and check what is
// recomputed, and the last covers the single instance held in SI. Start must run before MakeFrame.
class SafeFrameTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    RegisterViewportTypes();
  }
  // A camera of size 5 and a frame object with two strip sprites below it.
  SafeFrame* MakeFrame(int width, int height, bool showStrips = true, Vec2 input = {16, 9}) {
    Screen::SetSize(width, height);
    // An existing main camera is kept, so a test that calls this twice does not get a second one.
    if (!Camera::main())
      world().CreateObject("Camera")->AddComponent<Camera>()->orthographicSize = 5;
    SceneObject* o = world().CreateObject("Frame");
    // The object stays inactive while its strips and fields are put in place, so the component
    // finds them ready when the object is activated. The tests rely on this by reading the
    // geometry without running a frame first.
    o->SetActive(false);
    strips[0] = world().CreateObject("Strip0", &o->transform())->AddComponent<SpriteRenderer>();
    strips[1] = world().CreateObject("Strip1", &o->transform())->AddComponent<SpriteRenderer>();
    SafeFrame* f = o->AddComponent<SafeFrame>();
    f->showStrips = showStrips;
    f->inputDimensions = input;
    o->SetActive(true);
    return f;
  }
  static void ExpectVec(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
  }
  // The cast is needed because transform() is called on a non-const renderer; the rotation is only
  // read.
  static float RotationZ(const SpriteRenderer* r) {
    return const_cast<SpriteRenderer*>(r)->transform().rotation().EulerAngles().z;
  }

  SpriteRenderer* strips[2] = {};
};

// The view is 10 high and 10 * 1024 / 768 = 13.333 wide. The scale is the smaller of 13.333 / 16 =
// 0.8333 and 10 / 9, so the frame is 13.333 by 7.5. Each strip is (10 - 7.5) / 2 = 1.25 thick and
// is placed at the frame's edge, 7.5 / 2 = 3.75 from the centre.
TEST_F(SafeFrameTest, NarrowCameraGetsBarsAboveAndBelow) {
  Start();
  SafeFrame* f = MakeFrame(1024, 768);  // 13.333 x 10
  EXPECT_NEAR(f->ScaleRatio(), 0.8333f, 1e-4f);
  EXPECT_NEAR(f->FrameDimensions().x, 13.333f, 1e-3f);
  EXPECT_NEAR(f->FrameDimensions().y, 7.5f, 1e-3f);
  EXPECT_NEAR(f->StripDimensions().x, 13.333f, 1e-3f);
  EXPECT_NEAR(f->StripDimensions().y, 1.25f, 1e-3f);
  ExpectVec(strips[0]->transform().localPosition(), {0, 3.75f, 0});
  ExpectVec(strips[1]->transform().localPosition(), {0, -3.75f, 0});
  EXPECT_NEAR(RotationZ(strips[0]), 0, 1e-3f);
  EXPECT_NEAR(RotationZ(strips[1]), 180, 1e-3f);
  ExpectVec(strips[0]->transform().localScale(), {13.333f, 1.25f, 0});
  ExpectVec(f->TopLeft(), {-6.6667f, 3.75f, 0});
}

// Here the height limits: 10 / 9 = 1.1111 is less than 20 / 16 = 1.25, so the frame is 17.778 by
// 10. The strips are turned by a quarter, so their x size is the camera's height and their y size
// is the thickness, (20 - 17.778) / 2 = 1.111.
TEST_F(SafeFrameTest, WideCameraGetsBarsLeftAndRight) {
  Start();
  SafeFrame* f = MakeFrame(1440, 720);  // 20 x 10
  EXPECT_NEAR(f->ScaleRatio(), 1.1111f, 1e-4f);
  EXPECT_NEAR(f->FrameDimensions().x, 17.778f, 1e-3f);
  EXPECT_NEAR(f->FrameDimensions().y, 10, 1e-3f);
  EXPECT_NEAR(f->StripDimensions().x, 10, 1e-3f);
  EXPECT_NEAR(f->StripDimensions().y, 1.111f, 1e-3f);
  ExpectVec(strips[0]->transform().localPosition(), {8.889f, 0, 0});
  ExpectVec(strips[1]->transform().localPosition(), {-8.889f, 0, 0});
  EXPECT_NEAR(RotationZ(strips[0]), 270, 1e-3f);  // -90
  EXPECT_NEAR(RotationZ(strips[1]), 90, 1e-3f);
  ExpectVec(f->Right(), {8.889f, 0, 0});
}

// With equal shapes both scales are 10 / 9 and no space is left over. The strip length of 10 and
// the quarter turn show which branch was taken.
TEST_F(SafeFrameTest, ExactlySixteenByNineTakesThePillarboxBranchWithThinStrips) {
  Start();
  SafeFrame* f = MakeFrame(1280, 720);
  EXPECT_NEAR(f->StripDimensions().x, 10, 1e-4f) << "a strip as long as the camera is high";
  EXPECT_NEAR(f->StripDimensions().y, 0, 1e-4f);
  EXPECT_NEAR(RotationZ(strips[0]), 270, 1e-3f);
}

TEST_F(SafeFrameTest, FollowsTheCameraAndShowsOrHidesTheStrips) {
  Start();
  SafeFrame* f = MakeFrame(1024, 768, /*showStrips=*/false);
  EXPECT_TRUE(f->showStrips) << "forced on when the instance is created";
  EXPECT_TRUE(strips[0]->enabled() && strips[1]->enabled());
  f->showStrips = false;
  Frame();  // the first frame always recomputes
  EXPECT_FALSE(strips[0]->enabled() || strips[1]->enabled());
  f->showStrips = true;
  // showStrips is not among the things that trigger a recompute, so setting it takes effect only
  // when the screen or the camera next changes.
  Frames(3);
  EXPECT_FALSE(strips[0]->enabled()) << "nothing changed, nothing recomputed";
  Screen::SetSize(1440, 720);
  Frame();
  EXPECT_TRUE(strips[0]->enabled() && strips[1]->enabled());
  ExpectVec(strips[0]->transform().localPosition(), {8.889f, 0, 0});
  // An orthographic size is half the view's height, so 6 gives a camera height of 12.
  Camera::main()->orthographicSize = 6;
  Frame();
  EXPECT_NEAR(f->CameraDimensions().y, 12, 1e-4f);
  EXPECT_NEAR(f->StripDimensions().x, 12, 1e-4f);
}

TEST_F(SafeFrameTest, NonPositiveInputWarnsAndKeepsTheStripsWhereTheyWere) {
  Start();
  SafeFrame* f = MakeFrame(1024, 768);
  Vec3 before = strips[0]->transform().localPosition();
  // The capture begins after the frame was built with valid input, so it counts only the warning
  // from the recompute below.
  LogCapture log;
  f->inputDimensions = {0, 9};
  Screen::SetSize(1440, 720);
  Frame();
  EXPECT_EQ(log.Count("Wrong input dimensions 0, 9 !", LogLevel::Warning), 1);
  ExpectVec(strips[0]->transform().localPosition(), before);
}

TEST_F(SafeFrameTest, SecondFrameDestroysItsOwnObjectAndTheFirstSurvivesLoads) {
  content.Write("scenes/empty.json", R"({"objects": []})");
  Start({"empty"});
  SafeFrame* first = MakeFrame(1024, 768);
  EXPECT_TRUE(first->object()->keepAcrossLoads());
  // The second instance must not take over SI. Its object is only marked for destruction here; the
  // scene load further down shows it gone and the first one still in place.
  SceneObject* other = world().CreateObject("Other");
  other->AddComponent<SafeFrame>();
  EXPECT_EQ(SafeFrame::SI.get(), first);
  EXPECT_TRUE(other->destroyPending());
  LoadScene("empty");
  EXPECT_EQ(SafeFrame::SI.get(), first);
  EXPECT_EQ(Find("Other"), nullptr);
}

}  // namespace
