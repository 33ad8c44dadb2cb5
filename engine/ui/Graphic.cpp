// Graphic, Image and Text: colour, hit testing and drawing under a canvas.
#include "engine/ui/Graphic.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

namespace engine {

// ---- Graphic ----

void Graphic::SetColor(Color c) {
  // Setting the value it already has returns before MarkChanged, so a caller may set the colour
  // every frame without reporting a change. The other setters here follow the same pattern.
  if (c == color_) return;
  color_ = c;
  MarkChanged();
}

void Graphic::SetTint(Color c) {
  if (c == tint_) return;
  tint_ = c;
  MarkChanged();
}

UIRect* Graphic::rectTransform() const {
  // The found rectangle is cached in the mutable rect_, so const callers can refresh it. One that
  // is gone or waiting to be destroyed is not returned from the cache; the object is searched
  // again.
  if (UIRect* r = rect_.get(); r && !r->destroyPending()) return r;
  rect_ = object() ? object()->GetComponent<UIRect>() : nullptr;
  return rect_.get();
}

UIRect* Graphic::EnsureRect() {
  if (UIRect* r = rectTransform()) return r;
  // Nothing is added to an object that is going away, so callers must be ready for null.
  if (!object() || object()->destroyPending()) return nullptr;
  UIRect* r = object()->AddComponent<UIRect>();
  // DefaultSize is virtual: an Image answers with its sprite's size, other graphics with 100 x
  // 100.
  r->SetSize(DefaultSize());
  rect_ = r;
  return r;
}

void Graphic::OnCreate() { EnsureRect(); }

void Graphic::OnDestroyed() { KillTweens(this); }

Color Graphic::DrawColor() const {
  Color c = color_ * tint_;
  // Alphas multiply: a colour alpha of 0.8, a tint alpha of 0.5 and a group alpha of 0.5 draw at
  // 0.2.
  c.a *= CanvasGroup::AlphaFor(object());
  return c;
}

bool Graphic::ContainsWorldPoint(Vec2 world) const {
  UIRect* r = rectTransform();
  if (!r) return false;
  Vec2 local;
  // When the point cannot be brought into local space, it counts as a miss.
  if (!ui::WorldToLocal2D(transform().localToWorld(), world, local)) return false;
  return r->rect().Contains(local);
}

bool Graphic::CanvasSorting(int& layer, int& order) const {
  const Canvas* canvas = Canvas::Of(object());
  // On false, layer and order keep the caller's values and must not be used for drawing.
  if (!canvas) return false;
  layer = canvas->sortingLayerIndex();
  order = canvas->sortingOrder();
  return true;
}

// ---- Image ----

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  MarkChanged();
}

void Image::SetPreserveAspect(bool p) {
  if (p == preserveAspect_) return;
  preserveAspect_ = p;
  MarkChanged();
}

Vec2 Image::DefaultSize() const {
  // The sprite's own size in pixels, one canvas unit per pixel.
  if (sprite_ && sprite_->rect.width > 0 && sprite_->rect.height > 0)
    return {sprite_->rect.width, sprite_->rect.height};
  return Graphic::DefaultSize();
}

Rect Image::DrawRect() const {
  UIRect* r = rectTransform();
  if (!r) return {};
  Rect box = r->rect();
  // Without a sprite or with an empty side the whole rectangle is used, which also keeps the
  // divisions below from dividing by zero. Written as !(x > 0), the tests catch NaN too.
  if (!preserveAspect_ || !sprite_ || !(sprite_->rect.width > 0) || !(sprite_->rect.height > 0) ||
      !(box.width > 0) || !(box.height > 0))
    return box;
  float spriteAspect = sprite_->rect.width / sprite_->rect.height;
  float boxAspect = box.width / box.height;
  // Centred in the rectangle, as large as fits.
  if (spriteAspect > boxAspect) {
    // A 200 x 100 sprite in a 100 x 100 box has aspect 2 against 1, so the width is filled, h is
    // 50 and the picture starts 25 up.
    float h = box.width / spriteAspect;
    return {box.x, box.y + (box.height - h) * 0.5f, box.width, h};
  }
  // A 100 x 200 sprite in the same box has aspect 0.5, so w is 50 and it starts 25 in from the
  // left.
  float w = box.height * spriteAspect;
  return {box.x + (box.width - w) * 0.5f, box.y, w, box.height};
}

void Image::Draw(DrawList& list) {
  int layer = 0, order = 0;
  if (!CanvasSorting(layer, order) || !rectTransform()) return;
  Color c = DrawColor();
  if (!(c.a > 0)) return;  // nothing to see
  Rect local = DrawRect();
  if (!(local.width > 0) || !(local.height > 0)) return;
  // A sprite that has no texture is filled with the plain colour as well, over the rectangle
  // DrawRect gave.
  if (sprite_ && sprite_->texture) {
    QuadDraw q;
    q.texture = sprite_->texture;
    q.source = sprite_->rect;
    q.local = local;
    q.matrix = transform().localToWorld();
    q.color = c;
    list.AddQuad(std::move(q), layer, order);
  } else {
    list.AddSolid(local, transform().localToWorld(), c, layer, order);
  }
}

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.Field("sprite", &Image::sprite_).Field("preserveAspect", &Image::preserveAspect_);
}

// ---- Text ----

namespace {
// A static inside the function is built on first use, so the path can be set or read even during
// static initialisation.
std::string& DefaultFontPath() {
  static std::string path;
  return path;
}
std::shared_ptr<Font> DefaultFont() {
  const std::string& path = DefaultFontPath();
  if (path.empty()) return nullptr;
  // The store keeps it, and says once per load attempt what went wrong.
  std::string error;
  std::shared_ptr<Font> font = AssetStore::Load<Font>(path, &error);
  // Remembers the last path warned about, so a failing font is not logged at every draw, while a
  // different failing path is.
  static std::string warned;
  if (!font && warned != path) {
    Log::Warning("Text: no font given and the default font cannot be loaded: " + error);
    warned = path;
  }
  return font;
}
}  // namespace

void Text::SetDefaultFont(std::string resourcePath) { DefaultFontPath() = std::move(resourcePath); }

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  MarkChanged();
}

void Text::SetFont(std::shared_ptr<Font> font) {
  if (font == font_) return;
  font_ = std::move(font);
  MarkChanged();
}

void Text::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  MarkChanged();
}

void Text::SetAlignment(TextAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  MarkChanged();
}

void Text::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  MarkChanged();
}

void Text::SetLineSpacing(float spacing) {
  if (spacing == lineSpacing_) return;
  lineSpacing_ = spacing;
  MarkChanged();
}

std::shared_ptr<Font> Text::EffectiveFont() const { return font_ ? font_ : DefaultFont(); }

TextLayoutOptions Text::LayoutOptions() const {
  TextLayoutOptions o;
  o.size = fontSize_;
  if (UIRect* r = rectTransform()) o.rect = r->rect();
  int a = static_cast<int>(alignment_);
  // SetAlignment does not check its value, so a number outside the nine is laid out as UpperLeft.
  if (a < 0 || a > 8) a = 0;
  // The nine values form a grid of three columns and three rows: MiddleRight is 5, giving column 5
  // % 3 = 2 and row 5 / 3 = 1. Renumbering TextAlignment or either align enum breaks this.
  o.horizontal = static_cast<HorizontalAlign>(a % 3);
  o.vertical = static_cast<VerticalAlign>(a / 3);
  o.wrap = wrap_;
  o.lineSpacing = lineSpacing_;
  return o;
}

void Text::Draw(DrawList& list) {
  int layer = 0, order = 0;
  if (text_.empty() || !(fontSize_ > 0) || !CanvasSorting(layer, order) || !rectTransform()) return;
  Color c = DrawColor();
  if (!(c.a > 0)) return;
  // Asked for after the checks above, so a text that is empty, transparent or without a canvas
  // does not cause the default font to be loaded.
  std::shared_ptr<Font> font = EffectiveFont();
  if (!font) return;
  TextDraw d;
  d.font = std::move(font);
  d.text = text_;
  d.layout = LayoutOptions();
  d.matrix = transform().localToWorld();
  d.color = c;
  list.AddText(std::move(d), layer, order);
}

void Text::Reflect(TypeBuilder<Text>& t) {
  ReflectGraphic(t);
  t.Field("text", &Text::text_)
      .Field("font", &Text::font_)
      .Field("fontSize", &Text::fontSize_)
      .Field("alignment", &Text::alignment_)
      .Field("wrap", &Text::wrap_)
      .Field("lineSpacing", &Text::lineSpacing_);
}

}  // namespace engine
