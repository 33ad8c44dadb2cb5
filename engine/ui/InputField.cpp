// Input fields: typing, masking, the placeholder, focus and the caret.
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/draw/Utf8.h"

namespace engine {

namespace {
// One field has the focus at a time.
Ref<InputField>& FocusSlot() {
  // A function-local static, created on the first call and shared by all fields, so storing a new
  // field here takes the focus from the old one.
  static Ref<InputField> slot;
  return slot;
}

// The limit counts code points, and the cut falls at the byte offset of the first one past it, so
// a multi-byte letter is never split. With limit 2, "aéb" has offsets 0, 1 and 3, and the first 3
// bytes, "aé", are kept.
std::string CutToLimit(const std::string& text, int limit) {
  if (limit <= 0) return text;
  std::vector<CodePoint> cps = DecodeUtf8(text);
  if (cps.size() <= static_cast<size_t>(limit)) return text;
  return text.substr(0, cps[static_cast<size_t>(limit)].byteOffset);
}

bool Typeable(char32_t c) { return c >= 0x20 && c != 0x7F && c != kReplacementCharacter; }
}  // namespace

void TextEvent::Invoke(const std::string& text) const {
  calls.Invoke();
  // A listener may add or remove listeners while it runs, which would invalidate a loop over the
  // member. Such changes count from the next Invoke.
  auto copy = listeners_;
  for (const auto& l : copy)
    if (l) l(text);
}

// ---- text ----

void InputField::SetText(std::string text) { Apply(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Apply(std::move(text), false); }

// The comparison comes after the cut, so a longer text that cuts down to the present value changes
// nothing and raises no event. The label is updated before the event, so listeners find the widget
// already showing the new text.
void InputField::Apply(std::string text, bool notify) {
  text = CutToLimit(text, characterLimit_);
  if (text == text_) return;
  text_ = std::move(text);
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

std::string InputField::DisplayText() const {
  if (contentType_ != ContentType::Password || text_.empty()) return text_;
  static const std::string kFallback = "*";
  bool fallback = maskCharacter_.empty();
  if (Text* t = textComponent_.get(); t && !fallback) {
    std::shared_ptr<Font> font = t->EffectiveFont();
    std::vector<CodePoint> m = DecodeUtf8(maskCharacter_);
    // Only the first code point of the mask is looked up. Without a text widget or a font there is
    // nothing to ask, and a non-empty mask is kept.
    fallback = font && !m.empty() && !font->HasGlyph(m.front().value);
  }
  const std::string& mask = fallback ? kFallback : maskCharacter_;
  std::string out;
  // Counted in code points, not bytes: "né" is 3 bytes but shows two masks.
  size_t letters = DecodeUtf8(text_).size();
  out.reserve(letters * mask.size());
  for (size_t i = 0; i < letters; ++i) out += mask;
  return out;
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent_.get()) t->SetText(DisplayText());
  if (Graphic* p = placeholder_.get()) p->SetEnabled(text_.empty());
}

// ---- settings ----

void InputField::SetTextComponent(Text* t) {
  textComponent_ = t;
  UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* g) {
  placeholder_ = g;
  UpdateLabel();
}

void InputField::SetContentType(ContentType type) {
  if (type == contentType_) return;
  contentType_ = type;
  UpdateLabel();
}

void InputField::SetMaskCharacter(std::string mask) {
  maskCharacter_ = std::move(mask);
  UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = limit;
  // A lower limit cuts the present text at once and notifies; a higher one leaves the text equal,
  // so Apply returns early.
  Apply(text_, true);
}

void InputField::SetInteractable(bool interactable) {
  interactable_ = interactable;
  if (!interactable_ && isFocused()) DeactivateInputField();
}

bool InputField::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableFor(object());
}

// ---- focus ----

InputField* InputField::Focused() {
  InputField* f = FocusSlot().get();
  // A field waiting for destruction counts as unfocused even while the slot still refers to it.
  return f && !f->destroyPending() ? f : nullptr;
}

bool InputField::isFocused() const { return Focused() == this; }

void InputField::ActivateInputField() {
  if (isFocused() || !IsInteractable()) return;
  if (InputField* other = Focused()) other->DeactivateInputField();
  // The other field's listeners may have changed this one.
  if (!IsInteractable()) return;
  FocusSlot() = this;
  RestartBlink();
}

void InputField::DeactivateInputField() {
  if (!isFocused()) return;
  // Cleared before onEndEdit runs, so listeners see the field unfocused and a nested call stops at
  // the check above.
  FocusSlot().reset();
  caretVisible_ = false;
  MarkChanged();
  onEndEdit.Invoke(text_);
}

void InputField::OnHide() {
  // Hidden with the focus: the focus goes quietly, without an end of editing, since the
  // listeners may belong to objects that are going away.
  if (isFocused()) FocusSlot().reset();
  if (caretVisible_) MarkChanged();
  caretVisible_ = false;
}

void InputField::RestartBlink() {
  blinkStart_ = Time::realtimeSinceStartup();
  if (!caretVisible_) MarkChanged();
  caretVisible_ = true;
}

void InputField::OnFrame() {
  bool visible = false;
  if (isFocused()) {
    double period = caretBlinkPeriod > 0 ? caretBlinkPeriod : 1;
    double phase = std::fmod(Time::realtimeSinceStartup() - blinkStart_, period);
    visible = phase < period * 0.5;
    // The caret's next turn needs a frame even when nothing else moves.
    const double half = period * 0.5;
    // Asks for the moment of the next flip. With a period of 1 and 2.3 seconds elapsed, the phase
    // is 0.3, the caret shows, and the flip is 0.2 seconds away; at 2.7 it is hidden and returns
    // in 0.3.
    object()->world().RequestFrameAtRealtime(Time::realtimeSinceStartup() - phase +
                                             (visible ? half : period));
  }
  if (visible != caretVisible_) {
    caretVisible_ = visible;
    MarkChanged();
  }
}

// ---- typing ----

void InputField::ProcessTyping(const std::string& typed, bool backspace, bool submit) {
  if (!isFocused()) return;
  // A disabled component or a canvas group can make the field non-interactable after it took the
  // focus; this frame's input is then dropped and editing ends.
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  std::string next = text_;
  // Backspace applies before the typed letters, so it frees room under the limit: with limit 3,
  // "abc" plus Backspace and "d" gives "abd".
  if (backspace && !next.empty()) next.erase(next.size() - LastCodePointLength(next));
  if (!typed.empty()) {
    size_t count = DecodeUtf8(next).size();
    for (const CodePoint& cp : DecodeUtf8(typed)) {
      if (!Typeable(cp.value)) continue;
      if (characterLimit_ > 0 && count >= static_cast<size_t>(characterLimit_)) break;
      AppendUtf8(next, cp.value);
      ++count;
    }
  }
  // Must precede Apply: a listener there may end the focus, and restarting afterwards would show a
  // caret on an unfocused field.
  if (backspace || !typed.empty()) RestartBlink();
  Apply(std::move(next), true);
  // Last, so onEndEdit receives the text including this frame's letters, after onValueChanged.
  if (submit && isFocused()) DeactivateInputField();
}

// ---- caret ----

void InputField::Draw(DrawList& list) {
  if (!isFocused() || !caretVisible_) return;
  Text* t = textComponent_.get();
  if (!t || !t->isActiveAndEnabled() || !(t->fontSize() > 0) || !t->rectTransform()) return;
  const Canvas* canvas = Canvas::Of(t->object());
  if (!canvas) return;
  std::shared_ptr<Font> font = t->EffectiveFont();
  if (!font) return;
  Color color = t->DrawColor();
  if (!(color.a > 0)) return;
  TextLayout layout = font->Layout(DisplayText(), t->LayoutOptions());
  if (layout.lines.empty()) return;
  int last = static_cast<int>(layout.lines.size()) - 1;
  const TextLine& line = layout.lines.back();
  // Stays at the line's left edge when the last line has no glyphs; otherwise the last glyph on it
  // sets the position.
  float x = line.left;
  for (const LaidOutGlyph& g : layout.glyphs)
    if (g.line == last) x = g.x + g.advance;
  float width = caretWidth > 0 ? caretWidth : t->fontSize() / 16;
  // Spans descent to ascent around the baseline: baseline 0, ascent 12 and descent -4 give a bar
  // from -4, 16 tall.
  Rect caret{x, line.baseline + layout.descent, width, layout.ascent - layout.descent};
  list.AddSolid(caret, t->transform().localToWorld(), color, canvas->sortingLayerIndex(),
                canvas->sortingOrder());
}

// Fields bind to the members, not the setters, so writing one updates no label; OnShow does that.
void InputField::Reflect(TypeBuilder<InputField>& t) {
  t.Field("text", &InputField::text_)
      .Field("textComponent", &InputField::textComponent_)
      .Field("placeholder", &InputField::placeholder_)
      .Field("contentType", &InputField::contentType_)
      .Field("maskCharacter", &InputField::maskCharacter_)
      .Field("characterLimit", &InputField::characterLimit_)
      .Field("interactable", &InputField::interactable_)
      .Field("caretWidth", &InputField::caretWidth)
      .Field("caretBlinkPeriod", &InputField::caretBlinkPeriod)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Op("ActivateInputField", &InputField::ActivateInputField)
      .Op("DeactivateInputField", &InputField::DeactivateInputField);
}

}  // namespace engine
