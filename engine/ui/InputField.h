// A one-line text entry: typed text shown through a Text widget (masked for passwords), a
// placeholder shown while it is empty, a caret while it has the focus, and events when the text
// changes and when editing ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"

namespace engine {

// An event that hands a text to its run-time listeners. Calls configured in a content file run
// as well, without the text (with the argument the file gives them).
class TextEvent final {
 public:
  Event calls;

  void AddListener(std::function<void(const std::string&)> fn) {
    listeners_.push_back(std::move(fn));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke(const std::string& text) const;
  int listenerCount() const { return calls.listenerCount() + static_cast<int>(listeners_.size()); }

 private:
  std::vector<std::function<void(const std::string&)>> listeners_;
};

namespace codec {
template <>
struct Codec<TextEvent> {
  static bool Read(const Json& j, TextEvent& v, LoadContext& c) {
    return codec::Read(j, v.calls, c);
  }
};
}  // namespace codec

// The field gets the focus on a click (press and release over it) and loses it on a press
// anywhere else, on Return, or when it is hidden. While it has the focus, the text typed in each
// frame (Input::inputString) is added at the end, Backspace removes the last letter, and a caret
// (a solid bar in the text's colour) blinks after the last letter. Control characters are not
// taken and the text is one line.
class InputField final : public Component, public Drawable {
 public:
  enum class ContentType { Standard = 0, Password = 1 };

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the character limit); onValueChanged runs when it changed.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  // The Text widget that shows the value, and the placeholder (usually a Text with a colour of
  // its own) that is enabled exactly while the value is empty.
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* t);
  Graphic* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(Graphic* g);

  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);
  // The letter shown for each letter of a password ("•"; "*" when the font lacks it).
  const std::string& maskCharacter() const { return maskCharacter_; }
  void SetMaskCharacter(std::string mask);
  // Most letters (code points) the text may hold; 0 or less: no limit.
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  bool IsInteractable() const;

  // After every change of the text, with the new text.
  TextEvent onValueChanged;
  // When editing ends (Return, a press elsewhere, DeactivateInputField), with the text.
  TextEvent onEndEdit;

  bool isFocused() const;
  // The field that has the focus, or null.
  static InputField* Focused();
  // Takes the focus (when interactable and shown); whoever had it ends editing first.
  void ActivateInputField();
  // Gives the focus up and runs onEndEdit; nothing when it does not have the focus.
  void DeactivateInputField();

  // What the text widget shows: the text, or one mask letter per letter.
  std::string DisplayText() const;
  // Whether the caret is drawn now (focused, in the visible half of its blink).
  bool caretVisible() const { return caretVisible_; }
  // Caret width in the text's local units; 0 or less: a sixteenth of the font size.
  float caretWidth = 0;
  // Seconds of one blink (shown half of it).
  float caretBlinkPeriod = 1;

  // Keyboard input of one frame, given by the pointer dispatch to the focused field.
  void ProcessTyping(const std::string& typed, bool backspace, bool submit);

  void OnShow() override { UpdateLabel(); }
  void OnHide() override;
  void OnFrame() override;
  void Draw(DrawList& list) override;

  static void Reflect(TypeBuilder<InputField>& t);

 private:
  void Apply(std::string text, bool notify);
  void UpdateLabel();
  void RestartBlink();

  std::string text_;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  ContentType contentType_ = ContentType::Standard;
  std::string maskCharacter_ = "\u2022";
  int characterLimit_ = 0;
  bool interactable_ = true;
  bool caretVisible_ = false;
  double blinkStart_ = 0;
};

}  // namespace engine
