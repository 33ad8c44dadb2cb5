// Sprite renderers and the scene walk that fills the draw list.
#include "engine/render/Render.h"

#include "engine/core/Camera.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Each build clears the draw list, copies the main camera into it and walks the tree from every
// root object, letting enabled drawables add their items. Sprite renderers keep their layer as a
// name, which is looked up in the shared layer list at draw time, so a changed list takes effect
// at the next build.
std::vector<std::string>& Layers() {
  static std::vector<std::string> l{"Default"};
  return l;
}

void Walk(const SceneObject* root, DrawList& list) {
  // Depth first, each object before its children, without recursion (no tree runs the stack
  // out): children are pushed last to first so that the first comes up first.
  std::vector<const SceneObject*> todo{root};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    // Skipping here also skips the whole subtree, because the children have not been pushed yet.
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (const auto& c : o->components())
      if (c->enabled() && !c->destroyPending())
        if (auto* d = dynamic_cast<Drawable*>(c.get())) d->Draw(list);
    const auto& kids = o->transform().children();
    // With children A and B, B is pushed first, so A and everything below it are drawn before B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back((*it)->object());
  }
}
}  // namespace

void SortingLayers::Set(std::vector<std::string> names) { Layers() = std::move(names); }
const std::vector<std::string>& SortingLayers::names() { return Layers(); }
// A linear search in which the first of two equal names wins.
int SortingLayers::IndexOf(const std::string& name) {
  const auto& l = Layers();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == name) return static_cast<int>(i);
  return 0;
}

void SpriteRenderer::SetSprite(std::shared_ptr<Sprite> s) {
  // Compares the pointers, not the sprites' contents.
  if (s == sprite_) return;
  sprite_ = std::move(s);
  MarkChanged();
}
void SpriteRenderer::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  MarkChanged();
}
void SpriteRenderer::SetFlipX(bool f) {
  if (f == flipX_) return;
  flipX_ = f;
  MarkChanged();
}
void SpriteRenderer::SetSortingLayerName(std::string name) {
  sortingLayerName_ = std::move(name);
  MarkChanged();
}
void SpriteRenderer::SetSortingOrder(int order) {
  sortingOrder_ = order;
  MarkChanged();
}

void SpriteRenderer::Draw(DrawList& list) {
  if (!sprite_) return;
  list.AddSprite(*sprite_, transform().localToWorld(), color_, flipX_,
                 SortingLayers::IndexOf(sortingLayerName_), sortingOrder_);
}

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite_)
      .Field("color", &SpriteRenderer::color_)
      .Field("flipX", &SpriteRenderer::flipX_)
      .Field("sortingLayer", &SpriteRenderer::sortingLayerName_)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder_);
}

void BuildDrawList(const World& world, DrawList& list) {
  list.Clear();
  // Without a main camera, the list's camera stays as Clear left it.
  if (Camera* cam = Camera::main()) {
    Vec3 p = cam->transform().position();
    list.camera.position = {p.x, p.y};
    list.camera.orthographicSize = cam->orthographicSize;
    list.camera.aspect = 0;
    list.camera.clearColor = cam->backgroundColor;
  }
  // Only roots start a walk; children are reached through their parents, so none is drawn twice.
  for (const auto& o : world.objects())
    if (!o->transform().parent()) Walk(o.get(), list);
}

void RegisterRenderTypes() { RegisterComponent<SpriteRenderer>("SpriteRenderer"); }

}  // namespace engine
