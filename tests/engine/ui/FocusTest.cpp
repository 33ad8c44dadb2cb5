// The keyboard's focus: what it can be on, moving over buttons and a grid of cards, choosing
// through the pointer's path, the ring and when it shows, and input fields.
#include <set>
#include <string>
#include <vector>

#include "engine/draw/Texture.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

class Tappable final : public Component, public TapHandler {
 public:
  int taps = 0;
  void OnTap() override { ++taps; }
};

class FocusTest : public UiTest {
 protected:
  static InputFrame Keys(std::initializer_list<std::pair<Key, bool>> keys) {
    InputFrame f;
    for (auto [k, down] : keys) f.keys.push_back({k, down});
    return f;
  }
  // Down in one frame, up in the next.
  void Press(Key k) {
    Frame(Keys({{k, true}}));
    Frame(Keys({{k, false}}));
  }
  FocusNavigator& focus() { return engine->focus(); }
  SceneObject* Focused() { return focus().focused().object.get(); }

  // A card: a 1 x 1 collider with a tap handler and a sprite of the same size on a child, at a
  // world position.
  Tappable* MakeCard(Vec3 position, const char* name = "Card") {
    SceneObject* o = world().CreateObject(name);
    o->transform().SetPosition(position);
    o->AddComponent<BoxCollider2D>();
    SpriteRenderer* r =
        world().CreateObject("Visual", &o->transform())->AddComponent<SpriteRenderer>();
    r->SetSprite(
        std::make_shared<Sprite>(Sprite::FromTexture(std::make_shared<Texture>(100, 100))));
    r->SetSortingLayerName("Cards");
    return o->AddComponent<Tappable>();
  }
  // Rows of cards 1.5 units apart, top row first, centred on the screen.
  std::vector<std::vector<Tappable*>> MakeGrid(int rows, int cols) {
    std::vector<std::vector<Tappable*>> grid(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        grid[static_cast<size_t>(r)].push_back(
            MakeCard({(static_cast<float>(c) - (cols - 1) / 2.0f) * 1.5f,
                      ((rows - 1) / 2.0f - static_cast<float>(r)) * 1.5f, 0}));
    return grid;
  }
  std::size_t RingQuads() {
    DrawList list = Draw();
    const std::size_t before = list.size();
    focus().Draw(world(), list);
    return list.size() - before;
  }
};

TEST_F(FocusTest, TheRingComesWithTheFirstKeyAndGoesWithThePointer) {
  MakeButton("Left", {-200, 0}, {100, 80});
  Button* right = MakeButton("Right", {200, 0}, {100, 80});
  Frame();
  EXPECT_FALSE(focus().shown());
  EXPECT_EQ(RingQuads(), 0u);

  // The first press only shows where the focus is: the top row's leftmost, nothing clicked.
  const std::uint64_t before = world().changes().Value();
  Press(Key::Return);
  EXPECT_TRUE(focus().shown());
  EXPECT_NE(world().changes().Value(), before) << "the ring must be drawn";
  EXPECT_EQ(Focused()->name(), "Left");
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
  EXPECT_EQ(RingQuads(), 8u);

  Press(Key::Right);
  EXPECT_EQ(Focused(), right->object());
  Press(Key::Right);  // nothing further that way
  EXPECT_EQ(Focused(), right->object());

  // A mouse move hides it; the next key shows it again where it was, and does nothing else.
  Frame(Move(Px(0, 250)));
  EXPECT_FALSE(focus().shown());
  EXPECT_EQ(RingQuads(), 0u);
  Press(Key::Left);
  EXPECT_TRUE(focus().shown());
  EXPECT_EQ(Focused(), right->object());
  // So does a tap (here on nothing).
  Click(Px(0, 250));
  EXPECT_FALSE(focus().shown());
  Press(Key::Space);
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
  Press(Key::Space);
  EXPECT_EQ(clicks, (std::vector<int>{0, 1}));
}

TEST_F(FocusTest, ReturnPressesAndItsReleaseClicksAsAPointerDoes) {
  Button* b = MakeButton("B", {0, 0}, {120, 80});
  std::vector<std::string> events;
  auto* trigger = b->object()->AddComponent<EventTrigger>();
  for (auto [type, name] : {std::pair{EventTriggerType::PointerEnter, "enter"},
                            {EventTriggerType::PointerDown, "down"},
                            {EventTriggerType::PointerUp, "up"},
                            {EventTriggerType::PointerClick, "click"},
                            {EventTriggerType::PointerExit, "exit"}})
    trigger->AddEntry(type, [&events, name = std::string(name)](const PointerEventData&) {
      events.push_back(name);
    });
  Press(Key::Down);  // shows the ring
  Frame(Keys({{Key::Return, true}}));
  EXPECT_TRUE(b->pressed());
  EXPECT_TRUE(engine->pointer().pressed());
  EXPECT_EQ(clicks[0], 0) << "a click comes with the release";
  Frame();
  Frame();
  EXPECT_TRUE(b->pressed()) << "held while the key is held";
  Frame(Keys({{Key::Return, false}}));
  EXPECT_EQ(clicks[0], 1);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));

  // Down and up in one frame is a whole click; a mouse release meanwhile does not end a press.
  Frame(Keys({{Key::Space, true}, {Key::Space, false}}));
  EXPECT_EQ(clicks[0], 2);
  Frame(Keys({{Key::Return, true}}));
  Frame(Up(Px(300, 250)));
  EXPECT_TRUE(b->pressed());
  Frame(Keys({{Key::Return, false}}));
  EXPECT_EQ(clicks[0], 3);
}

TEST_F(FocusTest, OnlyWhatATapCouldReachIsATarget) {
  MakeButton("Plain", {-300, 200}, {80, 80});
  MakeButton("Disabled", {-150, 200}, {80, 80})->SetInteractable(false);
  MakeButton("Offscreen", {1000, 0}, {80, 80});
  MakeButton("Covered", {0, 200}, {80, 80});
  Widget("Cover", {0, 200}, {120, 120})->AddComponent<Image>();  // drawn over it, takes taps
  SceneObject* group = Widget("Group", {0, 0}, {10, 10});
  group->AddComponent<CanvasGroup>()->SetInteractable(false);
  MakeButton("InDisabledGroup", {150, 200}, {80, 80}, &group->transform());
  SceneObject* passGroup = Widget("PassGroup", {0, 0}, {10, 10});
  passGroup->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
  MakeButton("InPassingGroup", {300, 200}, {80, 80}, &passGroup->transform());
  SceneObject* half = MakeButton("HalfCovered", {-300, -150}, {100, 100})->object();
  Widget("Badge", {-300, -150}, {40, 40})->AddComponent<Image>();  // covers its centre only
  SceneObject* triggerOnly = Widget("Trigger", {-150, -150}, {80, 80});
  triggerOnly->AddComponent<Image>();
  triggerOnly->AddComponent<EventTrigger>()->AddEntry(EventTriggerType::PointerClick,
                                                      [](const PointerEventData&) {});
  SceneObject* hoverOnly = Widget("HoverOnly", {0, -150}, {80, 80});
  hoverOnly->AddComponent<Image>();
  hoverOnly->AddComponent<EventTrigger>()->AddEntry(EventTriggerType::PointerEnter,
                                                    [](const PointerEventData&) {});

  MakeCard({1.5f, -1.5f, 0}, "Card");
  // A collider that hears no taps, one with nothing drawn, and one whose picture is elsewhere.
  world().CreateObject("Bare")->AddComponent<BoxCollider2D>();
  SceneObject* unseen = world().CreateObject("Unseen");
  unseen->transform().SetPosition({2.5f, -1.5f, 0});
  unseen->AddComponent<BoxCollider2D>();
  unseen->AddComponent<Tappable>();
  Tappable* away = MakeCard({3.2f, -1.5f, 0}, "Away");
  away->object()->transform().GetChild(0)->SetPosition({3.2f, 2.5f, 0});

  std::set<std::string> names;
  for (const FocusTarget& t : FindFocusTargets(world())) {
    names.insert(t.object->name());
    // The point found is one where a tap does reach it.
    PointerHit hit = RaycastWorldPoint(world(), ToVec2(camera->ScreenToWorldPoint(t.point)));
    EXPECT_TRUE(PointerHandlerOf(hit.widget) == t.object.get() ||
                (hit.collider && hit.collider == t.collider.get()))
        << t.object->name();
  }
  EXPECT_EQ(names, (std::set<std::string>{"Plain", "HalfCovered", "Trigger", "Card"}));
  (void)half;
}

TEST_F(FocusTest, ArrowsWalkTheGridAlongRowsAndColumnsOverRemovedCards) {
  auto grid = MakeGrid(3, 4);
  Press(Key::Right);  // shows the ring on a card in the middle of the table
  ASSERT_EQ(Focused(), grid[1][1]->object());
  Press(Key::Up);
  Press(Key::Right);
  EXPECT_EQ(Focused(), grid[0][2]->object());
  Press(Key::Down);
  Press(Key::Down);
  EXPECT_EQ(Focused(), grid[2][2]->object());
  Press(Key::Down);  // the bottom row: it stays
  EXPECT_EQ(Focused(), grid[2][2]->object());

  // Cards removed from the middle row are skipped along it and across it.
  world().Destroy(grid[1][1]->object());
  world().Destroy(grid[1][2]->object());
  Press(Key::Up);
  EXPECT_EQ(Focused(), grid[0][2]->object()) << "over the gap in the column";
  Press(Key::Down);
  Press(Key::Down);
  Press(Key::Left);
  Press(Key::Left);
  Press(Key::Up);
  EXPECT_EQ(Focused(), grid[1][0]->object());
  Press(Key::Right);
  EXPECT_EQ(Focused(), grid[1][3]->object()) << "along the row, over the two removed cards";

  // Return taps the card it is on, through the collider's tap.
  Press(Key::Return);
  EXPECT_EQ(grid[1][3]->taps, 1);

  // The focused card flies away: the nearest card takes the focus.
  grid[1][3]->object()->transform().GetChild(0)->SetPosition({-10, 10, 0});
  Frame();
  EXPECT_TRUE(Focused() == grid[0][3]->object() || Focused() == grid[2][3]->object());
}

TEST_F(FocusTest, ANewSceneStartsNearestItsCentre) {
  // Two cards: the focus goes to the right one, then the scene changes under it.
  MakeCard({-1, 0, 0});
  Tappable* right = MakeCard({1, 0, 0});
  Press(Key::Down);
  Press(Key::Right);
  ASSERT_EQ(Focused(), right->object());
  content.Write("scenes/Next.json", R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "fields": {"orthographicSize": 3}}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "scale": [0.01, 0.01, 1],
     "children": [
       {"name": "Low", "position": [120, -40, 0],
        "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "High", "position": [50, 100, 0],
        "components": [{"type": "UIRect"}, {"type": "Image"}, {"type": "Button"}]}]}]})");
  world().scenes().SetBuildList({"Next"});
  world().scenes().Load("Next");
  Frame();
  Frame();
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->name(), "High") << "nearest the screen's centre, not the old focus";
}

TEST_F(FocusTest, AnInputFieldKeepsReturnAndSpaceWhileEditing) {
  SceneObject* fo = Widget("Field", {0, 100}, {300, 60});
  fo->AddComponent<Image>();
  InputField* field = fo->AddComponent<InputField>();
  std::vector<std::string> ends;
  field->onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
  Button* ok = MakeButton("Ok", {0, -100}, {120, 60});
  Press(Key::Up);  // shows the ring on the field
  ASSERT_EQ(Focused(), fo);
  Press(Key::Return);
  EXPECT_TRUE(field->isFocused()) << "chosen: it edits";
  InputFrame typing;
  typing.text = "Ema ";
  typing.keys.push_back({Key::Space, true});
  Frame(typing);
  Frame(Keys({{Key::Space, false}}));
  EXPECT_TRUE(field->isFocused());
  Press(Key::Return);  // ends the editing, and only that
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Ema "}));
  EXPECT_EQ(clicks[0], 0);

  Press(Key::Return);
  ASSERT_TRUE(field->isFocused());
  Press(Key::Down);  // an arrow leaves the field
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(Focused(), ok->object());
}

TEST_F(FocusTest, TheRingSurroundsTheTargetAboveItsOwnDrawing) {
  canvas->SetSortingLayerName("UI");
  canvas->SetSortingOrder(3);
  MakeButton("B", {100, -50}, {160, 90});
  Press(Key::Left);
  DrawList list = Draw();
  const std::size_t scene = list.size();
  focus().Draw(world(), list);
  ASSERT_EQ(list.size(), scene + 8);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (std::size_t i = scene; i < list.size(); ++i) {
    const DrawItem& item = list.items()[i];
    EXPECT_EQ(item.sortingLayer, SortingLayers::IndexOf("UI"));
    EXPECT_EQ(item.order, 3);
    const QuadDraw& q = list.quads()[item.index];
    ASSERT_NE(q.texture, nullptr);
    const Vec2 a =
        camera->WorldToScreenPoint(q.matrix.TransformPoint({q.local.xMin(), q.local.yMin(), 0}));
    const Vec2 b =
        camera->WorldToScreenPoint(q.matrix.TransformPoint({q.local.xMax(), q.local.yMax(), 0}));
    x0 = std::min(x0, a.x);
    y0 = std::min(y0, a.y);
    x1 = std::max(x1, b.x);
    y1 = std::max(y1, b.y);
  }
  // The button spans 420..580 x 205..295 on screen; the ring lies around it.
  EXPECT_LT(x0, 420);
  EXPECT_LT(y0, 205);
  EXPECT_GT(x1, 580);
  EXPECT_GT(y1, 295);
  EXPECT_GT(x0, 420 - 40);
  EXPECT_LT(x1, 580 + 40);
  // Drawn after the scene's own items of that layer and order, so on top of the button.
  const std::vector<std::uint32_t> order = list.SortedOrder();
  EXPECT_EQ(order.back(), scene + 7);
  EXPECT_EQ(list.quads()[list.items().back().index].color.a, 1.0f);

  // It fades with the button's group.
  canvasObject->AddComponent<CanvasGroup>()->SetAlpha(0.4f);
  DrawList faded = Draw();
  const std::size_t sceneItems = faded.size();
  focus().Draw(world(), faded);
  ASSERT_EQ(faded.size(), sceneItems + 8);
  EXPECT_FLOAT_EQ(faded.quads()[faded.items().back().index].color.a, 0.4f);
}

}  // namespace
}  // namespace uitest
