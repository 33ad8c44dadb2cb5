// The visible widgets: Graphic (what every drawn widget shares: colour, hit testing, drawing
// under its canvas), Image (a sprite or a filled rectangle) and Text (a string in a TrueType
// font).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/draw/DrawList.h"
#include "engine/draw/Font.h"
#include "engine/render/Render.h"
#include "engine/ui/Canvas.h"

namespace engine {

// A widget that draws into the frame's draw list and can be hit by the pointer. Its colour is
// drawn multiplied by the tint a button gives it and by the alphas of the canvas groups above
// it. A graphic adds a UIRect to its object when it is created and has none.
class Graphic : public Component, public Drawable {
 public:
  Color color() const { return color_; }
  void SetColor(Color c);
  // The colour's alpha alone (what alpha tweens drive).
  void SetAlpha(float a) { SetColor({color_.r, color_.g, color_.b, a}); }
  // Whether the pointer can hit it (true by default). A graphic that is not a target lets the
  // pointer through to whatever is behind it.
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }
  // Set by a button on its target graphic; multiplies the colour when drawn.
  Color tint() const { return tint_; }
  void SetTint(Color c);

  // The rectangle of the object (null until the graphic has been created or one is added).
  UIRect* rectTransform() const;
  // Adds a UIRect to the object when it has none; returns it.
  UIRect* EnsureRect();

  // What is drawn: colour x tint, alpha x the canvas groups' alphas.
  Color DrawColor() const;
  // Whether the world point (z ignored) lies inside the rectangle, through the object's whole
  // world transform.
  bool ContainsWorldPoint(Vec2 world) const;

  void OnCreate() override;
  // Its tweens stop with it.
  void OnDestroyed() override;

 protected:
  // The rectangle's size for a rectangle added automatically.
  virtual Vec2 DefaultSize() const { return {100, 100}; }
  // The layer and order of the canvas, false when the widget has no usable canvas.
  bool CanvasSorting(int& layer, int& order) const;
  template <class T>
  static void ReflectGraphic(TypeBuilder<T>& t) {
    t.Field("color", &T::color_).Field("raycastTarget", &T::raycastTarget_);
  }

  Color color_ = Color::White();
  bool raycastTarget_ = true;
  Color tint_ = Color::White();
  mutable Ref<UIRect> rect_;
};

// A sprite stretched over the rectangle (or fitted into it, keeping the sprite's proportions,
// with preserveAspect), tinted by the colour. Without a sprite it fills the rectangle with the
// colour, which is what a full-screen overlay wants.
class Image final : public Graphic {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool p);

  // Where the picture goes in local units (the rectangle, or the fitted part of it).
  Rect DrawRect() const;

  void Draw(DrawList& list) override;
  static void Reflect(TypeBuilder<Image>& t);

 protected:
  Vec2 DefaultSize() const override;

 private:
  std::shared_ptr<Sprite> sprite_;
  bool preserveAspect_ = false;
};

// Where a text sits in its rectangle (numbered as content files give them).
enum class TextAlignment {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

// A string drawn in a TrueType font inside the rectangle: `fontSize` is the em size in canvas
// units, lines wrap at the rectangle's width unless wrapping is off. Without a font it uses the
// program's default font (SetDefaultFont). Texts are UTF-8 in NFC (precomposed letters).
class Text final : public Graphic {
 public:
  Text() { color_ = Color::Black(); }

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font);
  float fontSize() const { return fontSize_; }
  void SetFontSize(float size);
  TextAlignment alignment() const { return alignment_; }
  void SetAlignment(TextAlignment a);
  bool wrap() const { return wrap_; }
  void SetWrap(bool wrap);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);

  // The font drawn with: the one set, else the default font (null when neither loads).
  std::shared_ptr<Font> EffectiveFont() const;
  // The font, by resource path, of every text that names none; loaded when first needed.
  static void SetDefaultFont(std::string resourcePath);
  // How the text is laid out in the rectangle (size, box, alignment, wrapping).
  TextLayoutOptions LayoutOptions() const;

  void Draw(DrawList& list) override;
  static void Reflect(TypeBuilder<Text>& t);

 private:
  std::string text_;
  std::shared_ptr<Font> font_;
  float fontSize_ = 14;
  TextAlignment alignment_ = TextAlignment::UpperLeft;
  bool wrap_ = true;
  float lineSpacing_ = 1;
};

}  // namespace engine
