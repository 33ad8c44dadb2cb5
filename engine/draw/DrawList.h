// What one frame draws: the camera and a list of textured quads, solid rectangles and text runs,
// each with a sorting layer and an order. The scene's sprite renderers and UI widgets fill it;
// a Renderer turns it into pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/draw/Font.h"
#include "engine/draw/Rect.h"
#include "engine/draw/Texture.h"

namespace engine {

// The one orthographic camera, looking down -z at the xy plane.
struct DrawCamera {
  Vec2 position;               // world point at the centre of the view
  float orthographicSize = 5;  // half the visible height in world units
  float aspect = 0;            // viewport width / height; 0 or less: the pixel size's ratio
  Color clearColor = Color::Black();

  // The aspect used for a viewport of this pixel size.
  float AspectFor(int widthPx, int heightPx) const;
  // Visible width and height in world units.
  Vec2 VisibleSize(int widthPx, int heightPx) const;
  // World to clip space. (Pointer positions go to the world through the scene's Camera.)
  Mat4 ViewProjection(int widthPx, int heightPx) const;
};

// A textured quad (a sprite, a UI image) or, without a texture, a solid rectangle.
struct QuadDraw {
  std::shared_ptr<Texture> texture;  // null: filled with `color`
  Rect source;                       // the part of the texture, in texture pixels
  Rect local;                        // where it goes, in the matrix's local space
  Mat4 matrix;                       // local to world
  Color color = Color::White();      // multiplies the texture's colour and alpha
  // Mirrors the quad about the local y axis (x -> -x), that is about a sprite's pivot, as a
  // sprite renderer's horizontal flip does.
  bool mirrorX = false;
};

// A run of text laid out in a box of the matrix's local space. `layout.size` and `layout.rect`
// are in local units; the renderer rasterises the glyphs at the size they cover on screen.
// Masking (password dots) is up to the caller, who passes the text to show.
struct TextDraw {
  std::shared_ptr<Font> font;
  std::string text;  // UTF-8, NFC (precomposed letters)
  TextLayoutOptions layout;
  Mat4 matrix;
  Color color = Color::Black();
};

enum class DrawKind : std::uint8_t { Quad, Text };

struct DrawItem {
  DrawKind kind;
  int sortingLayer;
  int order;
  std::uint32_t index;  // into quads() or texts()
};

class DrawList final {
 public:
  DrawCamera camera;

  // Forgets the items and keeps the camera.
  void Clear();

  // A sprite as a sprite renderer draws it: its pixel rect scaled by pixels per unit, the pivot
  // at the object's origin. Nothing is added for a sprite without a texture.
  void AddSprite(const Sprite& sprite, const Mat4& world, Color tint, bool mirrorX,
                 int sortingLayer, int order);
  void AddQuad(QuadDraw quad, int sortingLayer, int order);
  // A filled rectangle (a caret, a strip).
  void AddSolid(const Rect& local, const Mat4& world, Color color, int sortingLayer, int order);
  void AddText(TextDraw text, int sortingLayer, int order);

  const std::vector<DrawItem>& items() const { return items_; }
  const std::vector<QuadDraw>& quads() const { return quads_; }
  const std::vector<TextDraw>& texts() const { return texts_; }
  std::size_t size() const { return items_.size(); }

  // Indices into items() in drawing order: by sorting layer, then order, then the order in
  // which the items were added.
  std::vector<std::uint32_t> SortedOrder() const;

 private:
  std::vector<DrawItem> items_;
  std::vector<QuadDraw> quads_;
  std::vector<TextDraw> texts_;
};

}  // namespace engine
