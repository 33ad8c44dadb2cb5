// The pop-in on show: the out-back scale path, the invisible pause, the remembered scale.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/TransformTweens.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/popin/PopInOnShow.h"

using namespace engine;

namespace {

// Checks that an object carrying a pop-in starts at 0.9 of its scale when shown, overshoots and
// settles, and that hiding it stops its tweens and any pending pause. Each test builds an object
// through MakeButton, steps 60 Hz frames and reads the scale back with ScaleOf. SetUp has to call
// Start itself, because the base SetUp creates no engine and world() dereferences it. The scale
// found at the first show stays the target of later shows.
class PopInOnShowTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    RegisterPopInTypes();
    Start();
  }
  // An object at this scale carrying a pop-in, shown once it is set up.
  PopInOnShow* MakeButton(float scale = 1, float preDelay = 0) {
    SceneObject* o = world().CreateObject("Button");
    // The object is inactive while it is set up, so scale and preDelay are in place before the
    // activation below shows it.
    o->SetActive(false);
    o->transform().SetLocalScale({scale, scale, scale});
    PopInOnShow* p = o->AddComponent<PopInOnShow>();
    p->preDelay = preDelay;
    o->SetActive(true);
    return p;
  }
  static float ScaleOf(PopInOnShow* p) { return p->transform().localScale().x; }
};

TEST_F(PopInOnShowTest, JumpsBelowNormalOvershootsAndSettlesInRealTime) {
  for (float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "timeScale " << timeScale);
    Time::setTimeScale(timeScale);
    PopInOnShow* p = MakeButton();
    EXPECT_FLOAT_EQ(ScaleOf(p), 0.9f) << "applied at once";
    float highest = 0;
    // These 14 frames last about 0.233 s, and the two after the loop bring it to 0.267 s, at time
    // scale 0 as well.
    for (int i = 0; i < 14; ++i) {
      Frame();
      highest = std::max(highest, ScaleOf(p));
    }
    EXPECT_GT(highest, 1.005f) << "out-back passes the target";
    Frames(2);  // 0.25 s have passed
    EXPECT_FLOAT_EQ(ScaleOf(p), 1);
    EXPECT_FALSE(IsTweening(p->transform()));
    p->object()->SetActive(false);
  }
  Time::setTimeScale(1);
}

TEST_F(PopInOnShowTest, HiddenWhileWaitingStaysInvisibleAndWaitsAgainWhenShown) {
  PopInOnShow* p = MakeButton(2, 0.5f);
  EXPECT_FLOAT_EQ(ScaleOf(p), 0);
  Frames(10);
  p->object()->SetActive(false);
  Frames(60);
  EXPECT_FLOAT_EQ(ScaleOf(p), 0) << "the pending pop-in went with the hide";
  p->object()->SetActive(true);
  // The pause is 30 frames. Ten passed before the hide, so a resumed pause would end within these
  // 25 (10 + 25 = 35); a restarted one still reads 0.
  Frames(25);
  EXPECT_FLOAT_EQ(ScaleOf(p), 0) << "the whole pause again";
  Frames(10);
  EXPECT_GT(ScaleOf(p), 1.7f);
  Frames(20);
  EXPECT_FLOAT_EQ(ScaleOf(p), 2) << "the remembered scale";

  // Disabling the component alone stops the pause too.
  p->SetEnabled(false);
  p->SetEnabled(true);
  p->SetEnabled(false);
  Frames(60);
  EXPECT_FLOAT_EQ(ScaleOf(p), 0);
}

TEST_F(PopInOnShowTest, LaterShowsUseTheScaleOfTheFirstShow) {
  PopInOnShow* p = MakeButton(2);
  Frames(5);
  p->object()->SetActive(false);
  float halfway = ScaleOf(p);
  EXPECT_LT(halfway, 2.2f);
  EXPECT_FALSE(IsTweening(p->transform()));
  Frames(30);
  EXPECT_FLOAT_EQ(ScaleOf(p), halfway) << "hiding leaves the scale where it was";
  p->transform().SetLocalScale({3, 3, 3});
  p->object()->SetActive(true);
  // This is 0.9 of the remembered 2; reading the 3 set just above would give 2.7.
  EXPECT_FLOAT_EQ(ScaleOf(p), 1.8f);
  Frames(20);
  EXPECT_FLOAT_EQ(ScaleOf(p), 2);
}

TEST_F(PopInOnShowTest, PreDelaySetToZeroBeforeTheNextShowStartsAtOnce) {
  PopInOnShow* p = MakeButton(1, 1);
  p->object()->SetActive(false);
  p->preDelay = 0;
  p->object()->SetActive(true);
  EXPECT_FLOAT_EQ(ScaleOf(p), 0.9f);
  Frames(20);
  EXPECT_FLOAT_EQ(ScaleOf(p), 1);
}

TEST_F(PopInOnShowTest, HidingStopsOtherTweensOfTheSameTransform) {
  PopInOnShow* p = MakeButton();
  Frames(20);
  TweenMove(p->transform(), {5, 0, 0}, 1);
  Frames(5);
  p->object()->SetActive(false);
  EXPECT_FALSE(IsTweening(p->transform()));
  float x = p->transform().position().x;
  p->object()->SetActive(true);
  // The move was to last 1 s, so 70 frames (1.17 s) would show it if it went on after the object
  // is shown again.
  Frames(70);
  EXPECT_FLOAT_EQ(p->transform().position().x, x);
}

}  // namespace
