// Pointer dispatch: clicks on buttons, which widget takes the pointer, event triggers and hover,
// touches, collider taps, and hit tests through rotated and scaled transforms.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

class Tappable final : public Component, public TapHandler {
 public:
  int taps = 0;
  void OnTap() override { ++taps; }
};

// A card-like world object: a collider of 1 x 1 world units, optionally with a sprite renderer
// on a child (as the card template has) to sort it.
Tappable* MakeCard(World& w, Vec3 position, const char* layer = nullptr, int order = 0) {
  SceneObject* o = w.CreateObject("Card");
  o->transform().SetPosition(position);
  o->AddComponent<BoxCollider2D>();
  if (layer) {
    SpriteRenderer* r = w.CreateObject("Visual", &o->transform())->AddComponent<SpriteRenderer>();
    r->SetSortingLayerName(layer);
    r->SetSortingOrder(order);
  }
  return o->AddComponent<Tappable>();
}

using PointerTest = UiTest;

TEST_F(PointerTest, PressAndReleaseOnAButtonClickItOnce) {
  MakeButton("A", {0, 0}, {100, 50});
  Click(Px(10, 5));  // both in one frame
  EXPECT_EQ(clicks[0], 1);
  SlowClick(Px(-40, 20), Px(40, -20));  // over two frames, anywhere on the button
  EXPECT_EQ(clicks[0], 2);
  Frame(Up(Px(0, 0)));  // a release without a press
  Frame();
  EXPECT_EQ(clicks[0], 2);
}

TEST_F(PointerTest, PressOnOneButtonAndReleaseOnAnotherClicksNeither) {
  MakeButton("A", {-100, 0}, {100, 50});
  MakeButton("B", {100, 0}, {100, 50});
  SlowClick(Px(-100, 0), Px(100, 0));
  SlowClick(Px(100, 0), Px(0, 200));  // released over nothing
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
  SlowClick(Px(100, 0), Px(100, 0));
  EXPECT_EQ(clicks, (std::vector<int>{0, 1}));
}

TEST_F(PointerTest, TheTopmostWidgetTakesTheClick) {
  // Later siblings are drawn, and hit, above earlier ones.
  MakeButton("Under", {0, 0}, {200, 200});
  MakeButton("Over", {0, 0}, {100, 100});
  Click(Px(0, 0));
  Click(Px(80, 80));  // only the big one is there
  EXPECT_EQ(clicks, (std::vector<int>{1, 1}));

  // A canvas of a higher sorting order wins over hierarchy order, and a higher layer over order.
  SceneObject* top = world().CreateObject("TopCanvas");
  top->transform().SetLocalScale({0.01f, 0.01f, 1});
  Canvas* topCanvas = top->AddComponent<Canvas>();
  MakeButton("Behind", {0, 0}, {100, 100}, &top->transform());
  topCanvas->SetSortingOrder(-1);
  Click(Px(0, 0));
  EXPECT_EQ(clicks, (std::vector<int>{1, 2, 0}));
  canvas->SetSortingOrder(5);
  topCanvas->SetSortingLayerName("UI");
  Click(Px(0, 0));
  EXPECT_EQ(clicks, (std::vector<int>{1, 2, 1}));
}

TEST_F(PointerTest, AClickOnALabelGoesToItsButton) {
  Button* b = MakeButton("A", {0, 0}, {200, 100});
  SceneObject* label = Widget("Label", {0, 0}, {150, 50}, &b->transform());
  label->AddComponent<Text>()->SetText("Hrát");
  Click(Px(0, 0));
  EXPECT_EQ(clicks[0], 1);
}

// Over button "Lower", button "Upper" in some state that may or may not let the pointer through.
struct PassCase {
  const char* name;
  void (*setup)(Button* upper);
  int upperClicks, lowerClicks;
};

TEST_F(PointerTest, WidgetsThatCannotTakeAClick) {
  const PassCase cases[] = {
      {"inactive object", [](Button* u) { u->object()->SetActive(false); }, 0, 1},
      {"disabled image", [](Button* u) { u->GetComponent<Image>()->SetEnabled(false); }, 0, 1},
      {"not a raycast target", [](Button* u) { u->GetComponent<Image>()->SetRaycastTarget(false); },
       0, 1},
      {"group that does not block",
       [](Button* u) { u->object()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }, 0, 1},
      {"disabled button", [](Button* u) { u->SetEnabled(false); }, 0,
       0},  // its image still catches
      {"not interactable", [](Button* u) { u->SetInteractable(false); }, 0, 0},
      {"group not interactable",
       [](Button* u) { u->object()->AddComponent<CanvasGroup>()->SetInteractable(false); }, 0, 0},
      {"group at alpha 0", [](Button* u) { u->object()->AddComponent<CanvasGroup>()->SetAlpha(0); },
       1, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    SceneObject* holder = world().CreateObject("Holder", &canvasObject->transform());
    MakeButton("Lower", {0, 0}, {100, 100}, &holder->transform());
    Button* upper = MakeButton("Upper", {0, 0}, {100, 100}, &holder->transform());
    c.setup(upper);
    Click(Px(0, 0));
    EXPECT_EQ(clicks[1], c.upperClicks);
    EXPECT_EQ(clicks[0], c.lowerClicks);
    world().Destroy(holder);
    Frame();
  }
}

TEST_F(PointerTest, EventTriggerGetsEachPointerEventInOrder) {
  Button* b = MakeButton("A", {0, 0}, {100, 100});
  auto* trigger = b->object()->AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  const char* names[] = {"enter", "exit", "down", "up", "click"};
  for (int type = 0; type < 5; ++type)
    trigger->AddEntry(static_cast<EventTriggerType>(type),
                      [&seen, &names, type](const PointerEventData& d) {
                        seen.push_back(names[type]);
                        EXPECT_EQ(d.button, 0);
                        // Everything happens at pixel x 410 (world 0.1) but the exit, at 700 (world
                        // 3).
                        EXPECT_NEAR(d.worldPosition.x, type == 1 ? 3.0f : 0.1f, 1e-4);
                        EXPECT_NEAR(d.position.x, type == 1 ? 700.0f : 410.0f, 1e-4);
                      });
  Frame(Move(Px(10, 0)));
  SlowClick(Px(10, 0), Px(10, 0));
  Frame(Move(Px(300, 0)));
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
  EXPECT_EQ(clicks[0], 1);  // the button beside it still clicks

  // Adding the same listener twice calls it twice.
  int entered = 0;
  auto count = [&entered](const PointerEventData&) { ++entered; };
  trigger->AddEntry(EventTriggerType::PointerEnter, count);
  trigger->AddEntry(EventTriggerType::PointerEnter, count);
  Frame(Move(Px(10, 0)));
  EXPECT_EQ(entered, 2);
}

TEST_F(PointerTest, PointerEnterFiresOnceWhenThePointerComesOntoTheButton) {
  Button* b = MakeButton("A", {0, 0}, {100, 100});
  int enters = 0, exits = 0;
  auto* trigger = b->object()->AddComponent<EventTrigger>();
  trigger->AddEntry(EventTriggerType::PointerEnter, [&](const PointerEventData&) { ++enters; });
  trigger->AddEntry(EventTriggerType::PointerExit, [&](const PointerEventData&) { ++exits; });
  Frame(Move(Px(-200, 0)));
  Frame(Move(Px(-10, 0)));
  Frame(Move(Px(10, 0)));  // moving within it
  Frame();
  Frame();
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(b->hovered());
  EXPECT_EQ(b->GetComponent<Image>()->tint(), b->highlightedColor);
  // The button moving away from a resting pointer is an exit too.
  b->transform().SetLocalPosition({300, 0, 0});
  Frame();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(b->hovered());
  EXPECT_EQ(b->GetComponent<Image>()->tint(), b->normalColor);
}

// A pointer at rest over a scene at rest is not hit-tested again frame after frame; a move of
// the pointer, of the scene or a new screen size is.
TEST_F(PointerTest, HoverIsTestedAgainOnlyWhenThePointerOrTheSceneMoved) {
  Button* b = MakeButton("A", {0, 0}, {100, 100});
  Frame(Move(Px(0, 0)));
  ASSERT_TRUE(b->hovered());
  const PointerDispatcher& pointer = engine->pointer();
  std::uint64_t tests = pointer.hoverTests();
  // A hover that changes the button's tint is a change of the scene: tested once more.
  Frame();
  tests = pointer.hoverTests();
  const struct {
    const char* what;
    std::function<InputFrame()> change;
    std::uint64_t more;
  } frames[] = {
      {"nothing moved", [] { return InputFrame{}; }, 0},
      {"nothing moved again", [] { return InputFrame{}; }, 0},
      {"the pointer moved", [] { return Move(Px(5, 0)); }, 1},
      {"the pointer reported where it was", [] { return Move(Px(5, 0)); }, 0},
      {"the button moved",
       [b] {
         b->transform().SetLocalPosition({2, 0, 0});
         return InputFrame{};
       },
       1},
      {"the screen changed size",
       [] {
         Screen::SetSize(801, 600);
         return InputFrame{};
       },
       1},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.what);
    Frame(f.change());
    EXPECT_EQ(pointer.hoverTests() - tests, f.more);
    tests = pointer.hoverTests();
  }
  EXPECT_TRUE(b->hovered());
}

TEST_F(PointerTest, ATouchIsThePrimaryButtonAndItsMouseEchoDoesNotClickAgain) {
  Button* b = MakeButton("A", {0, 0}, {100, 100});
  int enters = 0, exits = 0;
  auto* trigger = b->object()->AddComponent<EventTrigger>();
  trigger->AddEntry(EventTriggerType::PointerEnter, [&](const PointerEventData&) { ++enters; });
  trigger->AddEntry(EventTriggerType::PointerExit, [&](const PointerEventData&) { ++exits; });
  auto touch = [](int id, Vec2 px, TouchPhase phase) {
    InputFrame f;
    f.touches.push_back({id, px, phase});
    return f;
  };
  InputFrame began = touch(1, Px(0, 0), TouchPhase::Began);
  began.buttons.push_back({0, true, Px(0, 0)});  // the same tap reported as a mouse press
  Frame(began);
  EXPECT_EQ(enters, 1);
  EXPECT_TRUE(b->pressed());
  InputFrame second = touch(1, Px(0, 0), TouchPhase::Stationary);
  second.touches.push_back({2, Px(300, 0), TouchPhase::Began});  // another finger: ignored
  Frame(second);
  InputFrame ended = touch(1, Px(5, 0), TouchPhase::Ended);
  ended.buttons.push_back({0, false, Px(5, 0)});
  Frame(ended);
  Frame(Down(Px(0, 0)));  // a late echo
  Frame(Up(Px(0, 0)));
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(exits, 1);  // the finger lifted
  EXPECT_EQ(enters, 1);
  // Long after the touch, the mouse counts again.
  for (int i = 0; i < 40; ++i) Frame();
  Click(Px(0, 0));
  EXPECT_EQ(clicks[0], 2);
  // A cancelled touch is no click.
  Frame(touch(3, Px(0, 0), TouchPhase::Began));
  Frame(touch(3, Px(0, 0), TouchPhase::Canceled));
  EXPECT_EQ(clicks[0], 2);
}

TEST_F(PointerTest, HitTestsFollowRotationAndScale) {
  // 200 x 40, turned a quarter about z: it stands upright, 40 wide and 200 tall.
  Button* b = MakeButton("A", {0, 0}, {200, 40});
  b->transform().SetLocalEulerAngles({0, 0, 90});
  Click(Px(80, 0));
  EXPECT_EQ(clicks[0], 0);
  Click(Px(0, 80));
  EXPECT_EQ(clicks[0], 1);
  // Scaled twice, its pivot at the bottom-left corner: it covers 0..400 x 0..80 on its side.
  b->transform().SetLocalEulerAngles({0, 0, 0});
  b->transform().SetLocalScale({2, 2, 1});
  b->GetComponent<UIRect>()->SetPivot({0, 0});
  Click(Px(390, 70));
  Click(Px(-10, 10));
  Click(Px(10, 90));
  EXPECT_EQ(clicks[0], 2);
  // The canvas's own scale counts the same way: at half the scale the button is half as large.
  canvasObject->transform().SetLocalScale({0.005f, 0.005f, 1});
  Click(Px(390, 70));
  Click(Px(190, 30));
  EXPECT_EQ(clicks[0], 3);
}

TEST_F(PointerTest, ColliderTapNeedsPressAndReleaseOnIt) {
  Tappable* card = MakeCard(world(), {1, 1, 0});  // world (1, 1) is pixel (500, 400)
  Click({500, 400});
  EXPECT_EQ(card->taps, 1);
  Frame(Down({520, 380}));
  Frame();
  Frame(Up({480, 420}));
  EXPECT_EQ(card->taps, 2);
  SlowClick({500, 400}, {700, 400});  // released elsewhere
  SlowClick({700, 400}, {500, 400});  // pressed elsewhere
  EXPECT_EQ(card->taps, 2);
  // A press on a collider that is destroyed before the release is no tap, not even on a new
  // collider in its place.
  Frame(Down({500, 400}));
  world().Destroy(card->object());
  Frame();
  Tappable* replacement = MakeCard(world(), {1, 1, 0});
  Frame(Up({500, 400}));
  EXPECT_EQ(replacement->taps, 0);
  Click({500, 400});
  EXPECT_EQ(replacement->taps, 1);
}

TEST_F(PointerTest, TheTopmostColliderTakesTheTap) {
  Tappable* low = MakeCard(world(), {0, 0, 0}, "Cards", 5);
  Tappable* high = MakeCard(world(), {0.5f, 0, 0}, "Cards", 6);
  Tappable* plain = MakeCard(world(), {-0.5f, 0, 0});  // no renderer: layer 0
  Click({400, 300});                                   // all three overlap here
  EXPECT_EQ(high->taps, 1);
  EXPECT_EQ(low->taps + plain->taps, 0);
  Click({370, 300});  // low and plain: low sorts higher
  EXPECT_EQ(low->taps, 1);
  Click({320, 300});  // plain alone
  EXPECT_EQ(plain->taps, 1);
}

TEST_F(PointerTest, AWidgetAboveAColliderTakesTheTap) {
  Tappable* card = MakeCard(world(), {0, 0, 0}, "Cards", 0);
  MakeButton("Over", {0, 0}, {50, 50});
  canvas->SetSortingLayerName("UI");
  Click({400, 300});
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(card->taps, 0);
  // A background canvas behind the cards' layer does not swallow their taps.
  canvas->SetSortingLayerName("Default");
  Click({400, 300});
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(card->taps, 1);
  // A plain image with no handler still covers the card.
  canvas->SetSortingLayerName("UI");
  Widget("Panel", {100, 0}, {50, 50})->AddComponent<Image>();
  Tappable* covered = MakeCard(world(), {1, 0, 0}, "Cards", 0);
  Click({500, 300});
  EXPECT_EQ(covered->taps, 0);
}

TEST_F(PointerTest, ACallInTheSameFrameAgainDoesNothing) {
  // The engine may call the dispatch itself: a second call in one frame must not click twice.
  engine->AddSystem(FramePhase::Input, [this] { engine->pointer().Dispatch(world()); });
  MakeButton("A", {0, 0}, {100, 100});
  Tappable* card = MakeCard(world(), {2, 0, 0});
  Click(Px(0, 0));
  Click({600, 300});
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(card->taps, 1);
}

TEST_F(PointerTest, NoCameraNoHit) {
  MakeButton("A", {0, 0}, {100, 100});
  world().Destroy(camera->object());
  Frame();
  Click(Px(0, 0));
  EXPECT_EQ(clicks[0], 0);
}

}  // namespace
}  // namespace uitest
