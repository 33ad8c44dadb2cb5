// What widgets put into the draw list: their place and sorting under the canvas, colours with
// canvas-group alphas and button tints, sprites, texts, and the change counter.
#include <filesystem>
#include <functional>

#include "engine/draw/Texture.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/SystemFonts.h"

namespace uitest {
namespace {

using DrawTest = UiTest;

// The colour of the quads in drawing order.
std::vector<Color> QuadColors(const DrawList& list) {
  std::vector<Color> out;
  // SortedOrder gives positions in items(), and an item's index is in turn a position in the array
  // of its own kind. The kind has to be checked before quads() is read, as a text's index would
  // pick an unrelated quad or run past the end.
  for (std::uint32_t i : list.SortedOrder())
    if (list.items()[i].kind == DrawKind::Quad)
      out.push_back(list.quads()[list.items()[i].index].color);
  return out;
}

void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5);
  EXPECT_NEAR(actual.g, expected.g, 1e-5);
  EXPECT_NEAR(actual.b, expected.b, 1e-5);
  EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

// The alpha drawn is the colour's own times that of each enabled group from the widget upwards,
// until a group that ignores its parents ends the walk.
TEST_F(DrawTest, CanvasGroupAlphasMultiplyIntoTheColours) {
  SceneObject* outer = Widget("Outer", {0, 0}, {10, 10});
  SceneObject* inner = Widget("Inner", {0, 0}, {10, 10}, &outer->transform());
  outer->AddComponent<Image>()->SetColor({1, 0, 0, 0.8f});
  Image* deep = Widget("Deep", {0, 0}, {10, 10}, &inner->transform())->AddComponent<Image>();
  deep->SetColor({0, 1, 0, 1});
  CanvasGroup* outerGroup = outer->AddComponent<CanvasGroup>();
  CanvasGroup* innerGroup = inner->AddComponent<CanvasGroup>();
  outerGroup->SetAlpha(0.5f);
  innerGroup->SetAlpha(0.4f);
  std::vector<Color> c = QuadColors(Draw());
  // Outer gives 0.8 * 0.5 = 0.4 and Deep 1 * 0.4 * 0.5 = 0.2. The count is asserted because the
  // indexing below needs both quads.
  ASSERT_EQ(c.size(), 2u);
  ExpectColor(c[0], {1, 0, 0, 0.4f});  // its own group
  ExpectColor(c[1], {0, 1, 0, 0.2f});  // both groups
  innerGroup->SetIgnoreParentGroups(true);
  ExpectColor(QuadColors(Draw())[1], {0, 1, 0, 0.4f});
  // Disabling the group also drops its request to ignore the parents, so the outer 0.5 applies
  // again.
  innerGroup->SetEnabled(false);  // a disabled group counts for nothing
  ExpectColor(QuadColors(Draw())[1], {0, 1, 0, 0.5f});
  outerGroup->SetAlpha(0);  // nothing left to see: nothing drawn
  EXPECT_EQ(Draw().size(), 0u);
  outerGroup->SetAlpha(3);  // clamped
  EXPECT_FLOAT_EQ(outerGroup->alpha(), 1);
}

// The widgets drawn share one layer and order, so the hierarchy decides the sequence: a parent,
// then its children, then the next sibling.
TEST_F(DrawTest, WidgetsDrawInHierarchyOrderWithTheirCanvasSorting) {
  canvas->SetSortingLayerName("UI");
  canvas->SetSortingOrder(7);
  SceneObject* back = Widget("Back", {0, 0}, {10, 10});
  back->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  Widget("Child", {0, 0}, {10, 10}, &back->transform())
      ->AddComponent<Image>()
      ->SetColor({0, 1, 0, 1});
  Widget("Front", {0, 0}, {10, 10})->AddComponent<Image>()->SetColor({0, 0, 1, 1});
  Image* hidden = Widget("Hidden", {0, 0}, {10, 10})->AddComponent<Image>();
  hidden->SetEnabled(false);
  // Outside any canvas: not drawn.
  world().CreateObject("Loose")->AddComponent<Image>();
  DrawList list = Draw();
  ASSERT_EQ(list.size(), 3u);
  for (const DrawItem& item : list.items()) {
    EXPECT_EQ(item.sortingLayer, 2);
    EXPECT_EQ(item.order, 7);
  }
  std::vector<Color> c = QuadColors(list);
  EXPECT_EQ(c[0], Color(1, 0, 0, 1));
  EXPECT_EQ(c[1], Color(0, 1, 0, 1));
  EXPECT_EQ(c[2], Color(0, 0, 1, 1));
  canvas->SetEnabled(false);
  EXPECT_EQ(Draw().size(), 0u);
}

TEST_F(DrawTest, AnImageStretchesOrFitsItsSprite) {
  // Twice as wide as high, so fitting it into the square box below gives a different rectangle
  // from stretching it.
  auto texture = std::make_shared<Texture>(40, 20);
  auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(texture));
  SceneObject* o = world().CreateObject("Picture", &canvasObject->transform());
  Image* image = o->AddComponent<Image>();
  image->SetSprite(sprite);
  // No UIRect was added by hand; adding the image to an active object already brought one.
  image->GetComponent<UIRect>()->SetSize({100, 100});
  image->GetComponent<UIRect>()->SetPivot({0, 0});
  o->transform().SetLocalPosition({5, 0, 0});
  DrawList list = Draw();
  ASSERT_EQ(list.quads().size(), 1u);
  const QuadDraw& q = list.quads()[0];
  EXPECT_EQ(q.texture, texture);
  EXPECT_EQ(q.source, Rect(0, 0, 40, 20));
  EXPECT_EQ(q.local, Rect(0, 0, 100, 100));
  // The matrix is the object's world transform, canvas scale included.
  Vec3 corner = q.matrix.TransformPoint({100, 100, 0});
  // The canvas scale is 0.01: x is (5 + 100) * 0.01 = 1.05 and y is 100 * 0.01 = 1.
  EXPECT_NEAR(corner.x, 1.05f, 1e-5);
  EXPECT_NEAR(corner.y, 1.0f, 1e-5);
  image->SetPreserveAspect(true);
  // At the full width of 100 the 2:1 sprite is 50 high, and the 50 left over is split evenly, so
  // it starts at y = 25.
  EXPECT_EQ(Draw().quads()[0].local, Rect(0, 25, 100, 50));
  // Without a sprite the rectangle is filled with the colour.
  image->SetSprite(nullptr);
  EXPECT_EQ(Draw().quads()[0].texture, nullptr);
  // An image created without a rectangle gets one of its sprite's size.
  SceneObject* bare = world().CreateObject("Bare", &canvasObject->transform());
  // The object is inactive while the image is set up, so the sprite is already there when
  // activation makes the rectangle.
  bare->SetActive(false);
  Image* sized = bare->AddComponent<Image>();
  sized->SetSprite(sprite);
  bare->SetActive(true);
  EXPECT_EQ(bare->GetComponent<UIRect>()->size(), Vec2(40, 20));
}

TEST_F(DrawTest, ATextDrawsItsStringInItsBox) {
  std::shared_ptr<Font> font = Font::Load(kQuicksandBoldPath);
  ASSERT_NE(font, nullptr);
  SceneObject* o = Widget("Score", {0, 0}, {200, 60});
  Text* text = o->AddComponent<Text>();
  text->SetFont(font);
  text->SetFontSize(40);
  text->SetAlignment(TextAlignment::LowerRight);
  text->SetText("12");
  text->SetColor({1, 1, 1, 1});
  o->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  DrawList list = Draw();
  ASSERT_EQ(list.texts().size(), 1u);
  const TextDraw& d = list.texts()[0];
  EXPECT_EQ(d.text, "12");
  EXPECT_EQ(d.font, font);
  EXPECT_FLOAT_EQ(d.layout.size, 40);
  // The box is relative to the widget's pivot, here its centre: 200 x 60 starts at -100, -30.
  EXPECT_EQ(d.layout.rect, Rect(-100, -30, 200, 60));
  EXPECT_EQ(d.layout.horizontal, HorizontalAlign::Right);
  EXPECT_EQ(d.layout.vertical, VerticalAlign::Bottom);
  ExpectColor(d.color, {1, 1, 1, 0.5f});
  // An empty text draws nothing; a text with no font takes the program's default font, and
  // without one it draws nothing.
  text->SetText("");
  EXPECT_EQ(Draw().size(), 0u);
  text->SetText("Ahoj");
  text->SetFont(nullptr);
  std::filesystem::create_directories(content.dir() + "/fonts");
  std::filesystem::copy_file(kAndikaRegularPath, content.dir() + "/fonts/reading.ttf");
  Text::SetDefaultFont("fonts/reading.ttf");
  ASSERT_EQ(Draw().texts().size(), 1u);
  // This compares pointers, so the text and the store have to share one loaded font.
  EXPECT_EQ(Draw().texts()[0].font, AssetStore::Load<Font>("fonts/reading.ttf"));
  Text::SetDefaultFont("");
  EXPECT_EQ(Draw().texts().size(), 0u);
}

// The tint multiplies the image's colour. White makes the tint readable in the result, and the
// alpha of 0.5 shows that of these tints only the disabled one changes alpha: 0.5 * 0.5 = 0.25.
TEST_F(DrawTest, AButtonTintsItsGraphicWhilePressedAndWhenDisabled) {
  Button* b = MakeButton("A", {0, 0}, {100, 100});
  Image* image = b->GetComponent<Image>();
  image->SetColor({1, 1, 1, 0.5f});
  Frame(Down(Px(0, 0)));
  ExpectColor(QuadColors(Draw())[0], {0.78f, 0.78f, 0.78f, 0.5f});
  Frame(Up(Px(0, 0)));
  ExpectColor(QuadColors(Draw())[0], {0.96f, 0.96f, 0.96f, 0.5f});  // still under the pointer
  // The pointer is still over the button, yet the disabled tint wins over the hover one.
  b->SetInteractable(false);
  ExpectColor(QuadColors(Draw())[0], {0.78f, 0.78f, 0.78f, 0.25f});
  // The button's own flag is restored first, so the tint that follows can come only from the
  // group.
  b->SetInteractable(true);
  b->object()->AddComponent<CanvasGroup>()->SetInteractable(false);
  ExpectColor(QuadColors(Draw())[0], {0.78f, 0.78f, 0.78f, 0.25f});
}

TEST_F(DrawTest, VisibleChangesAreCounted) {
  Image* image = Widget("A", {0, 0}, {10, 10})->AddComponent<Image>();
  Text* text = Widget("B", {0, 0}, {10, 10})->AddComponent<Text>();
  CanvasGroup* group = canvasObject->AddComponent<CanvasGroup>();
  // Made once, outside the change, so that applying it twice passes the same pointer; a new sprite
  // each time would be a different value.
  auto sprite = std::make_shared<Sprite>();
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  // The rows run in order on the same objects, and each has to set something other than what the
  // earlier rows left, or the counter would have no reason to rise.
  const Change changes[] = {
      {"colour",
       [&] {
         image->SetColor({1, 0, 0, 1});
       }},
      {"alpha", [&] { image->SetAlpha(0.5f); }},
      {"sprite", [&] { image->SetSprite(sprite); }},
      {"text", [&] { text->SetText("x"); }},
      {"font size", [&] { text->SetFontSize(30); }},
      {"group alpha", [&] { group->SetAlpha(0.2f); }},
      {"rectangle",
       [&] {
         image->GetComponent<UIRect>()->SetSize({20, 20});
       }},
      {"canvas order", [&] { canvas->SetSortingOrder(3); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    std::uint64_t before = world().changes().Value();
    c.apply();
    EXPECT_GT(world().changes().Value(), before);
    before = world().changes().Value();
    c.apply();  // the same value again is no change
    EXPECT_EQ(world().changes().Value(), before);
  }
}

}  // namespace
}  // namespace uitest
