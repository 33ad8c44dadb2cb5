// What the scene draws: sorting layers by name, sprite renderers, the Drawable interface that UI
// widgets implement too, and the walk that turns the scene into one frame's draw list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/draw/DrawList.h"

namespace engine {

class World;

// Sorting layers by name, drawn in list order (a later layer covers an earlier one).
class SortingLayers final {
 public:
  static void Set(std::vector<std::string> names);
  static const std::vector<std::string>& names();
  // The layer's place in the list; unknown names (and "") are layer 0.
  static int IndexOf(const std::string& name);
};

// Components that put something into the frame's draw list.
class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual void Draw(DrawList& list) = 0;
};

class SpriteRenderer final : public Component, public Drawable {
 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  Color color() const { return color_; }
  void SetColor(Color c);
  bool flipX() const { return flipX_; }
  void SetFlipX(bool f);
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void SetSortingLayerName(std::string name);
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order);

  void Draw(DrawList& list) override;
  static void Reflect(TypeBuilder<SpriteRenderer>& t);

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::White();
  bool flipX_ = false;
  std::string sortingLayerName_;
  int sortingOrder_ = 0;
};

// Fills `list` from the scene: the main camera, then every drawable of every active object in
// hierarchy order (parents before children, siblings in order), which is the tie-break of items
// with the same layer and order.
void BuildDrawList(const World& world, DrawList& list);

void RegisterRenderTypes();

}  // namespace engine
