// Buttons: click events and the tint of their target graphic.
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"

namespace engine {

// Three flags, interactable_, hovered_ and pressed_, hold the state, and the methods that change
// them end in RefreshTint, which works out the tint afresh from the flags and the canvas groups.
// Clicks take a separate path: PointerClick asks IsInteractable at that moment and does not look
// at pressed_, so the caller must pair press and release.
void Button::SetInteractable(bool interactable) {
  if (interactable == interactable_) return;
  interactable_ = interactable;
  if (!interactable_) pressed_ = false;
  RefreshTint();
}

bool Button::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableFor(object());
}

Graphic* Button::targetGraphic() const {
  if (Graphic* g = targetGraphic_.get()) return g;
  return object() ? object()->GetComponent<Graphic>() : nullptr;
}

void Button::SetTargetGraphic(Graphic* g) {
  // Compares the resolved graphic, fallback included, so a graphic that loses its role goes back
  // to white instead of keeping the last tint.
  if (Graphic* old = targetGraphic(); old && old != g) old->SetTint(Color::White());
  targetGraphic_ = g;
  RefreshTint();
}

void Button::PointerEnter() {
  hovered_ = true;
  RefreshTint();
}

void Button::PointerExit() {
  hovered_ = false;
  RefreshTint();
}

void Button::PointerDown() {
  // A press on an unusable button leaves pressed_ false, so it does not show as pressed if the
  // button becomes usable before the release.
  pressed_ = IsInteractable();
  RefreshTint();
}

void Button::PointerUp() {
  pressed_ = false;
  RefreshTint();
}

void Button::PointerClick() {
  if (IsInteractable()) onClick.Invoke();
}

void Button::OnHide() {
  // Whatever the pointer did before, the button comes back in its normal state.
  hovered_ = false;
  pressed_ = false;
  RefreshTint();
}

void Button::RefreshTint() {
  Graphic* g = targetGraphic();
  if (!g) return;
  if (transition != Transition::ColorTint) {
    g->SetTint(Color::White());
    return;
  }
  // Disabled outranks the pointer state. A press dragged off the button has pressed_ without
  // hovered_ and gets highlightedColor, since pressedColor needs both.
  if (!interactable_ || !CanvasGroup::InteractableFor(object()))
    g->SetTint(disabledColor);
  else if (pressed_ && hovered_)
    g->SetTint(pressedColor);
  else if (hovered_ || pressed_)
    g->SetTint(highlightedColor);
  else
    g->SetTint(normalColor);
}

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("onClick", &Button::onClick)
      .Field("interactable", &Button::interactable_)
      .Field("targetGraphic", &Button::targetGraphic_)
      .Field("normalColor", &Button::normalColor)
      .Field("highlightedColor", &Button::highlightedColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("transition", &Button::transition)
      .Op("SetInteractable", &Button::SetInteractable);
}

}  // namespace engine
