// Creating instances of object templates: by resource path or from a loaded template, at the
// template's own place or at a given world position and rotation under a parent.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace PrefabUtils {

// A loaded template, or a reference to one (which may be absent).
template <class T>
concept PrefabTemplate =
    std::is_same_v<T, engine::Prefab> || std::is_same_v<T, std::shared_ptr<engine::Prefab>>;

// Loads the template stored under the path and creates one instance of it at the template's
// own position and rotation, with no parent. Null (with an error in the log) when nothing is
// stored there or what is stored is not a template.
engine::SceneObject* InstantiatePrefab(const std::string& prefabPath);
// One instance of the template at its own place; null (logged) for an empty template.
engine::SceneObject* InstantiatePrefab(const engine::Prefab& prefabTemplate);
// One instance as a child of `parent` (null: at the root) at this world position and rotation.
engine::SceneObject* InstantiatePrefab(const engine::Prefab& prefabTemplate,
                                       engine::Transform* parent, engine::Vec3 position,
                                       engine::Quat rotation);
// The same from a template reference as configuration assets hold them; an absent template
// creates nothing (logged).
engine::SceneObject* InstantiatePrefab(const std::shared_ptr<engine::Prefab>& prefabTemplate);
engine::SceneObject* InstantiatePrefab(const std::shared_ptr<engine::Prefab>& prefabTemplate,
                                       engine::Transform* parent, engine::Vec3 position,
                                       engine::Quat rotation);

// The same, returning the first component of type T on the new object (null when it has none,
// or when nothing was created).
template <class T>
T* InstantiatePrefab(const std::string& prefabPath) {
  engine::SceneObject* o = InstantiatePrefab(prefabPath);
  return o ? o->GetComponent<T>() : nullptr;
}

template <class T, PrefabTemplate Template>
T* InstantiatePrefab(const Template& prefabTemplate) {
  engine::SceneObject* o = InstantiatePrefab(prefabTemplate);
  return o ? o->GetComponent<T>() : nullptr;
}

// The new object and its first component of type T.
template <class T, PrefabTemplate Template>
std::pair<engine::SceneObject*, T*> InstantiatePrefab(const Template& prefabTemplate,
                                                      engine::Transform* parent,
                                                      engine::Vec3 position,
                                                      engine::Quat rotation) {
  engine::SceneObject* o = InstantiatePrefab(prefabTemplate, parent, position, rotation);
  return {o, o ? o->GetComponent<T>() : nullptr};
}

}  // namespace PrefabUtils
