// Widgets and colliders written in a scene file: every field reads, and the wiring works through
// the pointer as it would in the game.
#include <filesystem>

#include "engine/core/Log.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/SystemFonts.h"

namespace uitest {
namespace {

// Loads a hand-written scene into a fresh engine, reads widget fields back, then clicks and types
// to show that references and events from the file work. Counter is the receiving end: scene
// events reach Poke by the name given in Reflect, while a tap on a collider arrives through OnTap.
// Separate tallies keep the two routes apart. The order matters: the component type, scene file
// and font must exist before the scene loads.
class Counter final : public Component, public TapHandler {
 public:
  int pokes = 0, taps = 0;
  void Poke(int by) { pokes += by; }
  void OnTap() override { ++taps; }
  static void Reflect(TypeBuilder<Counter>& t) { t.Op("Poke", &Counter::Poke); }
};

using UiContentTest = UiTest;

TEST_F(UiContentTest, ASceneFileSetsEveryWidgetField) {
  RegisterComponent<Counter>("Counter");
  // References such as "#counter" name an object's id, not its name, and "#fieldText" points at a
  // child that appears later in the file. The canvas scale of 0.01 with 100 pixels per world unit
  // makes one canvas unit one pixel, which the clicks below rely on.
  content.Write("scenes/menu.json", R"({"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "fields": {"orthographicSize": 3}}]},
    {"id": "counter", "name": "Counter", "components": [{"type": "Counter"}]},
    {"name": "Canvas", "scale": [0.01, 0.01, 1], "components": [
      {"type": "Canvas", "fields": {"sortingLayer": "UI", "sortingOrder": 2}},
      {"type": "CanvasGroup",
       "fields": {"alpha": 0.5, "interactable": true, "blocksRaycasts": true}}],
     "children": [
      {"id": "play", "name": "Play", "position": [0, 100, 0], "components": [
        {"type": "UIRect", "fields": {"size": [200, 80], "pivot": [0.5, 0.5]}},
        {"type": "Image",
         "fields": {"color": "#ff8000", "raycastTarget": true, "preserveAspect": false}},
        {"type": "Button", "fields": {"interactable": true,
          "onClick": [{"target": "#counter", "component": "Counter", "op": "Poke", "arg": 1}]}},
        {"type": "EventTrigger", "fields": {"triggers": [{"eventID": 0,
          "callback": [{"target": "#counter", "component": "Counter", "op": "Poke",
                        "arg": 10}]}]}}],
       "children": [{"name": "Label", "components": [{"type": "Text", "fields": {
          "text": "Hrát", "color": [1, 1, 1, 1], "font": "fonts/quicksand.ttf", "fontSize": 36,
          "alignment": 4, "wrap": false}}]}]},
      {"id": "field", "name": "Nick", "position": [0, -100, 0], "components": [
        {"type": "UIRect", "fields": {"size": [300, 50]}},
        {"type": "Image"},
        {"type": "InputField", "fields": {"textComponent": "#fieldText",
          "placeholder": "#fieldHint", "contentType": 1, "characterLimit": 8,
          "maskCharacter": "*"}}],
       "children": [
        {"id": "fieldText", "name": "Text", "components": [{"type": "Text"}]},
        {"id": "fieldHint", "name": "Placeholder",
         "components": [{"type": "Text", "fields": {"text": "Heslo"}}]}]}]},
    {"name": "Card", "position": [-2, 0, 0], "components": [
      {"type": "BoxCollider2D", "fields": {"size": [0.5, 0.5], "offset": [0.25, 0]}},
      {"type": "Counter"}]}]})");
  std::filesystem::create_directories(content.dir() + "/fonts");
  std::filesystem::copy_file(kQuicksandBoldPath, content.dir() + "/fonts/quicksand.ttf");
  // Capturing starts before the new engine exists, so messages from its start-up, the load and the
  // first frame are all checked.
  LogCapture log;
  // The fixture's camera and canvas pointers belong to the engine ended here, so everything below
  // is looked up in the new world.
  engine.reset();
  Engine::Options o;
  o.contentDir = content.dir();
  o.buildList = {"menu"};
  engine = std::make_unique<Engine>(o);
  world().scenes().Load("menu");
  Frame();
  for (const LogEntry& e : log.Entries())
    if (e.level != LogLevel::Info) ADD_FAILURE() << e.text;

  // The scene holds three texts, so the label is picked by its content.
  Text* label = nullptr;
  for (Text* t : world().FindAll<Text>())
    if (t->text() == "Hrát") label = t;
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->font(), nullptr);
  EXPECT_TRUE(label->font()->HasGlyph(U'á'));
  EXPECT_FLOAT_EQ(label->fontSize(), 36);
  EXPECT_EQ(label->alignment(), TextAlignment::MiddleCenter);
  EXPECT_FALSE(label->wrap());
  EXPECT_EQ(label->GetComponent<UIRect>()->size(), Vec2(100, 100));  // added for it
  Image* image = world().FindFirst<Image>();
  // The hex pair 80 is 128, hence 128 / 255 for green; alpha, left out of the string, reads as 1.
  EXPECT_EQ(image->color(), Color(1, 128 / 255.0f, 0, 1));
  EXPECT_EQ(image->GetComponent<UIRect>()->size(), Vec2(200, 80));
  EXPECT_EQ(world().FindFirst<Canvas>()->sortingOrder(), 2);
  EXPECT_FLOAT_EQ(world().FindFirst<CanvasGroup>()->alpha(), 0.5f);

  Counter* counter = nullptr;
  Counter* card = nullptr;
  for (Counter* c : world().FindAll<Counter>())
    (c->object()->name() == "Card" ? card : counter) = c;
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(card, nullptr);
  // The button's centre lands at pixel (400, 400). A total of 11 also shows that each event fired
  // exactly once.
  Click(Px(0, 100));  // enter (10), then the click (1)
  EXPECT_EQ(counter->pokes, 11);

  InputField* field = world().FindFirst<InputField>();
  EXPECT_EQ(field->contentType(), InputField::ContentType::Password);
  Text* hint = field->placeholder() ? dynamic_cast<Text*>(field->placeholder()) : nullptr;
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->enabled());
  // The click comes a frame before the typing, so that the field has focus when the text arrives.
  Click(Px(0, -100));
  InputFrame typing;
  typing.text = "tajneheslo";
  Frame(typing);
  // Ten characters are typed and the limit of 8 drops the last two. The field keeps the real text,
  // while its text component shows one mask character for each.
  EXPECT_EQ(field->text(), "tajnehes");
  EXPECT_EQ(field->textComponent()->text(), "********");
  EXPECT_FALSE(hint->enabled());

  // The collider is 0.5 wide, shifted right by 0.25: world x -2 .. -1.5, that is pixels 200 .. 250.
  Click({190, 300});
  // Both clicks lie within the collider's height, pixels 275 to 325, so x alone decides: 190
  // misses by 10 pixels and 240 hits, leaving one tap.
  Click({240, 290});
  EXPECT_EQ(card->taps, 1);
}

}  // namespace
}  // namespace uitest
