// Input fields: focus by click, typing, backspace, end of editing, masking, the character limit,
// the placeholder and the caret.
#include "engine/draw/Texture.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/SystemFonts.h"

namespace uitest {
namespace {

class InputFieldTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    font = Font::Load(kAndikaRegularPath);
    ASSERT_NE(font, nullptr);
    SceneObject* o = Widget("Field", {0, 0}, {300, 50});
    // A textured background, so that the caret is the only untextured quad.
    o->AddComponent<Image>()->SetSprite(
        std::make_shared<Sprite>(Sprite::FromTexture(std::make_shared<Texture>(2, 2))));
    field = o->AddComponent<InputField>();
    label = MakeText("Text", "");
    placeholder = MakeText("Placeholder", "Přezdívka");
    placeholder->SetColor({0.65f, 0.65f, 0.65f, 1});
    field->SetTextComponent(label);
    field->SetPlaceholder(placeholder);
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
  }
  Text* MakeText(const char* name, const char* text) {
    Text* t = Widget(name, {0, 0}, {280, 40}, &field->transform())->AddComponent<Text>();
    t->SetFont(font);
    t->SetFontSize(30);
    t->SetAlignment(TextAlignment::MiddleLeft);
    t->SetText(text);
    return t;
  }
  void Type(const std::string& text) {
    InputFrame f;
    f.text = text;
    Frame(f);
  }
  void PressKey(Key k) {
    InputFrame f;
    f.keys.push_back({k, true});
    Frame(f);
    InputFrame up;
    up.keys.push_back({k, false});
    Frame(up);
  }
  // The caret: the one quad without a texture, if drawn.
  const QuadDraw* Caret(const DrawList& list) {
    for (const QuadDraw& q : list.quads())
      if (!q.texture) return &q;
    return nullptr;
  }

  std::shared_ptr<Font> font;
  InputField* field = nullptr;
  Text* label = nullptr;
  Text* placeholder = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingGoesToTheFocusedFieldUntilReturn) {
  EXPECT_TRUE(placeholder->enabled());
  Type("x");  // no focus yet
  EXPECT_EQ(field->text(), "");
  Click(Px(100, 0));
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(IsTextInputActive());
  Type("až");
  EXPECT_EQ(field->text(), "až");
  EXPECT_EQ(label->text(), "až");
  EXPECT_FALSE(placeholder->enabled());
  PressKey(Key::Backspace);  // one letter, two bytes
  EXPECT_EQ(field->text(), "a");
  Type(
      "\t\x01"
      "b\n");  // control characters are not taken
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(changes, (std::vector<std::string>{"až", "a", "ab"}));
  PressKey(Key::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"ab"}));
  Type("c");
  EXPECT_EQ(field->text(), "ab");
  // Emptied from code: the placeholder is back.
  field->SetText("");
  EXPECT_TRUE(placeholder->enabled());
  EXPECT_EQ(changes.back(), "");
}

TEST_F(InputFieldTest, APasswordShowsOneDotPerLetterAndTheLimitHolds) {
  field->SetContentType(InputField::ContentType::Password);
  field->SetCharacterLimit(4);
  Click(Px(0, 0));
  Type("abč");
  EXPECT_EQ(field->text(), "abč");
  EXPECT_EQ(label->text(), "\u2022\u2022\u2022");
  Type("def");
  EXPECT_EQ(field->text(), "abčd");
  field->SetText("123456");
  EXPECT_EQ(field->text(), "1234");
  // A mask letter the font lacks falls back to '*'.
  field->SetMaskCharacter("\U0001F600");
  EXPECT_EQ(label->text(), "****");
}

TEST_F(InputFieldTest, APressElsewhereEndsEditing) {
  MakeButton("Login", {0, -200}, {100, 50});
  Click(Px(0, 0));
  Type("eva");
  Click(Px(0, -200));
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"eva"}));
  EXPECT_EQ(clicks[0], 1);
  // A click on the field while it has the focus keeps it, without ending the editing.
  Click(Px(0, 0));
  Click(Px(50, 0));
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(ends.size(), 1u);
  // A field that cannot be used gives up the focus and takes no new one.
  field->SetInteractable(false);
  EXPECT_FALSE(field->isFocused());
  Click(Px(0, 0));
  EXPECT_FALSE(field->isFocused());
  // Hiding the field drops the focus quietly.
  field->SetInteractable(true);
  Click(Px(0, 0));
  field->object()->SetActive(false);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(InputFieldTest, TheCaretFollowsTheTextAndBlinks) {
  EXPECT_EQ(Caret(Draw()), nullptr);
  Click(Px(0, 0));
  DrawList focused = Draw();
  const QuadDraw* caret = Caret(focused);
  ASSERT_NE(caret, nullptr);
  float emptyX = caret->local.x;
  EXPECT_NEAR(emptyX, -140, 1e-3);  // the left edge of the text's box
  EXPECT_EQ(caret->color, label->color());
  Type("Ema");
  DrawList list = Draw();
  caret = Caret(list);
  ASSERT_NE(caret, nullptr);
  EXPECT_NEAR(caret->local.x - emptyX, font->MeasureWidth("Ema", 30), 0.5f);
  for (int i = 0; i < 40; ++i) Frame();  // 0.67 s: in the dark half
  EXPECT_EQ(Caret(Draw()), nullptr);
  for (int i = 0; i < 30; ++i) Frame();  // 1.17 s: visible again
  EXPECT_NE(Caret(Draw()), nullptr);
}

}  // namespace
}  // namespace uitest
