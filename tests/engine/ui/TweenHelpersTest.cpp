// Tween helpers of widgets and transforms: what they drive, their target keys, and tweens whose
// widget or object goes away before they end.
#include "engine/tween/TransformTweens.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

class TweenHelpersTest : public UiTest {
 protected:
  // Frames of 1/60 s until `seconds` have passed.
  void Run(float seconds) {
    // Adding 0.5 before the cast rounds to the nearest whole frame, so 0.25 s is 15 frames and a
    // product just under 18 still gives 18.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) Frame();
  }
};

TEST_F(TweenHelpersTest, WidgetTweensDriveTheirAlphaAndAreKeyedByTheWidget) {
  Image* image = Widget("A", {0, 0}, {10, 10})->AddComponent<Image>();
  image->SetColor({1, 0.5f, 0, 1});
  Text* text = Widget("B", {0, 0}, {10, 10})->AddComponent<Text>();
  CanvasGroup* group = canvasObject->AddComponent<CanvasGroup>();
  bool done = false;
  // Linear easing makes the halfway value easy to predict: 15 of 30 frames take alpha from 1 to
  // 0.5. One frame moves it by about 0.033, so the 0.02 tolerance below would catch a single lost
  // or extra frame.
  TweenColorAlpha(image, 0, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  TweenColorAlpha(text, 0.5f, 0.5f);
  TweenCanvasGroupAlpha(group, 0.25f, 0.5f);
  EXPECT_TRUE(IsTweening(image));
  EXPECT_TRUE(IsTweening(text));
  EXPECT_TRUE(IsTweening(group));
  Run(0.25f);
  EXPECT_NEAR(image->color().a, 0.5f, 0.02f);
  EXPECT_EQ(image->color().g, 0.5f);  // only the alpha moves
  // 0.55 s in total, three frames past the end, so the final values can be compared exactly.
  Run(0.3f);
  EXPECT_TRUE(done);
  EXPECT_EQ(image->color(), Color(1, 0.5f, 0, 0));
  EXPECT_FLOAT_EQ(text->color().a, 0.5f);
  EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
  EXPECT_FALSE(IsTweening(image));

  TweenColor(image, {0, 0, 1, 1}, 0.2f);
  // No frame has run since the tween was created, so the colour must still be the one the first
  // fade left, with alpha 0.
  EXPECT_EQ(KillTweens(image), 1);
  Run(0.3f);
  EXPECT_EQ(image->color(), Color(1, 0.5f, 0, 0));  // killed: left where it was
  // The cast gives the null a widget type. A null target yields an inactive tween.
  EXPECT_FALSE(TweenColorAlpha(static_cast<Image*>(nullptr), 1, 1).IsActive());
}

TEST_F(TweenHelpersTest, AWidgetsTweensEndWithIt) {
  Image* image = Widget("A", {0, 0}, {10, 10})->AddComponent<Image>();
  CanvasGroup* group = image->object()->AddComponent<CanvasGroup>();
  bool completed = false;
  TweenColorAlpha(image, 0, 1).OnComplete([&] { completed = true; });
  TweenCanvasGroupAlpha(group, 0, 1);
  Frame();
  world().Destroy(image->object());
  Frame();  // destroyed at the end of this frame
  EXPECT_FALSE(IsTweening(image));
  EXPECT_FALSE(IsTweening(group));
  // This counts the tweens of the whole engine, so it also catches one left under some other key.
  EXPECT_EQ(engine->tweens().ActiveCount(), 0);
  // Longer than the 1 s tweens, so a completion that was still pending would have fired by now.
  Run(1.2f);
  EXPECT_FALSE(completed);
}

TEST_F(TweenHelpersTest, TransformTweensMoveInTheWorldAndScaleLocally) {
  SceneObject* parent = world().CreateObject("Parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  Transform& t = world().CreateObject("Child", &parent->transform())->transform();
  t.SetLocalPosition({1, 1, 0});
  // The target is in world space. Under a parent at x 10 with scale 2, world (0, 5, 0) is local
  // (-5, 2.5, 0); taken as a local position it would end at world (10, 10, 0).
  TweenMove(t, {0, 5, 0}, 0.5f);
  TweenLocalScale(t, 3, 0.5f);
  TweenRotate(t, Quat::Euler(0, 0, 90), 0.5f);
  EXPECT_TRUE(IsTweening(t));
  EXPECT_TRUE(engine::IsTweening(&t));  // the key is the transform's address
  Run(0.6f);
  EXPECT_NEAR(t.position().x, 0, 1e-4);
  EXPECT_NEAR(t.position().y, 5, 1e-4);
  EXPECT_EQ(t.localScale(), Vec3(3, 3, 3));
  EXPECT_NEAR(t.eulerAngles().z, 90, 1e-3);
  EXPECT_FALSE(IsTweening(t));

  // The child's y is not checked, because the parent's move in y carries the child along.
  TweenMoveX(t, 2, 0.2f);
  TweenMoveY(parent->transform(), -1, 0.2f);
  Run(0.3f);
  EXPECT_NEAR(parent->transform().position().y, -1, 1e-4);
  EXPECT_NEAR(parent->transform().position().x, 10, 1e-4);
  EXPECT_NEAR(t.position().x, 2, 1e-4);

  // Punches come back to where they started; killing stops them where they are.
  Vec3 start = t.localPosition();
  TweenPunchLocalPosition(t, {0, 10, 0}, 0.5f, 7, 1);
  TweenPunchLocalScale(t, {0.5f, 0.5f, 0.5f}, 0.5f, 0, 0);
  TweenPunchLocalRotation(t, {0, 0, -15}, 0.5f, 5, 1);
  Run(0.1f);
  // Without this check, punches that never moved anything would pass the return checks below.
  EXPECT_NE(t.localPosition(), start);
  Run(0.5f);
  EXPECT_NEAR(t.localPosition().y, start.y, 1e-4);
  EXPECT_NEAR(t.localScale().x, 3, 1e-4);
  EXPECT_NEAR(t.localEulerAngles().z, 90, 1e-3);
  TweenPunchLocalPosition(t, {0, 10, 0}, 0.5f, 7, 1);
  Run(0.1f);
  // The count is 1 because the three earlier punches have ended and no longer belong to the
  // transform.
  EXPECT_EQ(KillTweens(t), 1);
  Vec3 stopped = t.localPosition();
  Run(0.5f);
  EXPECT_EQ(t.localPosition(), stopped);
}

TEST_F(TweenHelpersTest, ATransformsTweensEndWithItsObject) {
  SceneObject* o = world().CreateObject("Mover");
  bool completed = false;
  TweenMove(o->transform(), {5, 0, 0}, 1).OnComplete([&] { completed = true; });
  TweenPunchLocalScale(o->transform(), {1, 1, 1}, 1, 5, 1);
  // Taken while the object exists. After the destruction it serves only as a key and is not
  // dereferenced.
  const void* key = &o->transform();
  Frame();
  world().Destroy(o);
  // Nothing new starts on an object on its way out.
  EXPECT_FALSE(TweenMove(o->transform(), {1, 1, 1}, 1).IsActive());
  Frame();
  EXPECT_FALSE(engine::IsTweening(key));
  EXPECT_EQ(engine->tweens().ActiveCount(), 0);
  Run(1.2f);
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace uitest
