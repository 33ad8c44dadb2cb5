// Tweens of widgets: the alpha or colour of an image or text, and the alpha of a canvas group.
//
// Target keys: a widget's tweens are keyed by the widget's own address (the Image*, Text* or
// CanvasGroup* passed in), so engine::IsTweening(image) and engine::KillTweens(image) find
// them; tweens of an object's transform are keyed by &transform (see
// engine/tween/TransformTweens.h). A widget's tweens stop when the widget is destroyed; a tween
// that still finds its widget gone sets nothing and ends.
#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class Graphic;
class Image;
class Text;
class CanvasGroup;

// The colour's alpha alone; red, green and blue are left to whoever else sets them. Null: an
// empty handle.
ValueTween<float> TweenColorAlpha(Graphic* widget, float endAlpha, float duration);
ValueTween<float> TweenColorAlpha(Image* widget, float endAlpha, float duration);
ValueTween<float> TweenColorAlpha(Text* widget, float endAlpha, float duration);
// The whole colour.
ValueTween<Color> TweenColor(Graphic* widget, Color end, float duration);
ValueTween<float> TweenCanvasGroupAlpha(CanvasGroup* group, float endAlpha, float duration);

}  // namespace engine
