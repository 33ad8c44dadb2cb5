// A button: calls its onClick when the pointer is pressed and released over it, and tints its
// target graphic while the pointer is over it, pressed on it, or while it cannot be used.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Button final : public Component {
 public:
  enum class Transition { None = 0, ColorTint = 1 };

  // Called on a click: a press and a release of the primary button (or a touch) over this same
  // button, while it is interactable.
  Event onClick;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable itself and under no canvas group that says otherwise.
  bool IsInteractable() const;

  // The graphic that shows the tint: the one set, else the first graphic on the button's object.
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* g);

  Color normalColor = Color::White();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Transition transition = Transition::ColorTint;

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

  // Pointer calls, made by the pointer dispatch.
  void PointerEnter();
  void PointerExit();
  void PointerDown();
  void PointerUp();
  void PointerClick();

  // Sets the target graphic's tint from the current state.
  void RefreshTint();

  void OnShow() override { RefreshTint(); }
  void OnHide() override;

  static void Reflect(TypeBuilder<Button>& t);

 private:
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace engine
