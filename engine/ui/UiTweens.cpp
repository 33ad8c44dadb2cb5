// Widget tweens over the widgets' setters, with a liveness check in every step.
#include "engine/ui/UiTweens.h"

#include <memory>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
// The handle of the tween being made, for its own setter: a setter that finds its widget gone
// kills just this tween (another widget may since live at the same address).
template <class H>
std::shared_ptr<H> SelfSlot() {
  return std::make_shared<H>();
}
}  // namespace

ValueTween<float> TweenColorAlpha(Graphic* widget, float endAlpha, float duration) {
  if (!widget) return {};
  Ref<Graphic> ref(widget);
  auto self = SelfSlot<ValueTween<float>>();
  ValueTween<float> t = TweenAlpha(
      widget, [ref] { return ref ? ref->color() : Color{}; },
      [ref, self](Color c) {
        if (Graphic* g = ref.get())
          g->SetColor(c);
        else
          self->Kill();
      },
      endAlpha, duration);
  *self = t;
  return t;
}

ValueTween<float> TweenColorAlpha(Image* widget, float endAlpha, float duration) {
  return TweenColorAlpha(static_cast<Graphic*>(widget), endAlpha, duration);
}

ValueTween<float> TweenColorAlpha(Text* widget, float endAlpha, float duration) {
  return TweenColorAlpha(static_cast<Graphic*>(widget), endAlpha, duration);
}

ValueTween<Color> TweenColor(Graphic* widget, Color end, float duration) {
  if (!widget) return {};
  Ref<Graphic> ref(widget);
  auto self = SelfSlot<ValueTween<Color>>();
  ValueTween<Color> t =
      TweenTo(widget, std::function<Color()>([ref] { return ref ? ref->color() : Color{}; }),
              std::function<void(Color)>([ref, self](Color c) {
                if (Graphic* g = ref.get())
                  g->SetColor(c);
                else
                  self->Kill();
              }),
              end, duration);
  *self = t;
  return t;
}

ValueTween<float> TweenCanvasGroupAlpha(CanvasGroup* group, float endAlpha, float duration) {
  if (!group) return {};
  Ref<CanvasGroup> ref(group);
  auto self = SelfSlot<ValueTween<float>>();
  ValueTween<float> t =
      TweenTo(group, std::function<float()>([ref] { return ref ? ref->alpha() : 0.0f; }),
              std::function<void(float)>([ref, self](float a) {
                if (CanvasGroup* g = ref.get())
                  g->SetAlpha(a);
                else
                  self->Kill();
              }),
              endAlpha, duration);
  *self = t;
  return t;
}

}  // namespace engine
