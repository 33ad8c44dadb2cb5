// Scene objects and their transforms: name, active flag, parent/children, local and world
// position, rotation and scale, and the components attached to the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Component;
class SceneObject;
class World;

// Counts every visible change of one world (transforms, sprites, colours, texts...), so that a
// frame with nothing new need not be drawn again. The world owns it: World::changes().
class ChangeCounter final {
 public:
  void Mark() { ++value_; }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 1;
};

class Transform final {
 public:
  explicit Transform(SceneObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject* object() const { return owner_; }
  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  Vec3 position() const;
  void SetPosition(Vec3 world);
  Quat rotation() const;
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  // Product of the local scales up the chain (exact without rotated non-uniform parents).
  Vec3 lossyScale() const;

  Mat4 localToWorld() const;
  Vec3 TransformPoint(Vec3 local) const { return localToWorld().TransformPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const;

  bool IsChildOf(const Transform* ancestor) const;

 private:
  friend class SceneObject;
  friend class SceneReader;
  friend class World;
  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
};

class SceneObject final : public Object {
 public:
  SceneObject(World* world, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every ancestor too; kept up to date by SetActive and SetParent, so that
  // asking costs nothing however deep the object sits.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Shows or hides the object and its descendants; components get their shown/hidden calls and
  // the routines of a hidden component end.
  void SetActive(bool active);

  // Marked objects stay when another scene is loaded (only objects at the root).
  bool keepAcrossLoads() const { return keepAcrossLoads_; }
  bool destroyPending() const { return destroyPending_; }
  std::uint64_t creationIndex() const { return creationIndex_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  // Attaches a component created elsewhere (content loader, registry); runs its creation step
  // when the object is active.
  Component* AttachComponent(std::unique_ptr<Component> c);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

 private:
  friend class SceneReader;
  friend class Transform;
  friend class World;
  void ActiveChanged(bool wasActive);
  // Sets activeInHierarchy anew for this object and its descendants, from the parent's.
  void RefreshActiveInHierarchy();

  World* world_;
  std::string name_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepAcrossLoads_ = false;
  bool destroyPending_ = false;
  bool building_ = false;  // fields still being set by the content loader
  std::uint64_t creationIndex_ = 0;
};

// The lifetime of a transform is that of its object.
inline const std::shared_ptr<LifeToken>& LifeOf(const Transform* t) { return t->object()->life(); }

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive() && !c->destroyPending()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  // Depth first without recursion: children pushed last to first, so the first comes up first.
  std::vector<const SceneObject*> todo{this};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (T* t = o->GetComponent<T>()) return t;
    const auto& kids = o->transform_.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back((*it)->object());
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  std::vector<const SceneObject*> todo{this};
  while (!todo.empty()) {
    const SceneObject* o = todo.back();
    todo.pop_back();
    if (!includeInactive && !o->activeInHierarchy()) continue;
    for (T* t : o->GetComponents<T>()) out.push_back(t);
    const auto& kids = o->transform_.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back((*it)->object());
  }
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->object()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
