// Instances of object templates.
#include "toolkit/util/PrefabUtils.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace PrefabUtils {

namespace {
// Creates scene objects from templates through the current world. The path form loads its template
// and the shared-pointer forms test theirs for null; each then hands over to a reference form,
// which makes the Instantiate call. A missing template is therefore logged and answered with null
// before the world is touched.
void MissingTemplate(const std::string& what) {
  engine::Log::Error("InstantiatePrefab: there is no object template to instantiate (" + what +
                     ").");
}
}  // namespace

engine::SceneObject* InstantiatePrefab(const std::string& prefabPath) {
  std::string error;
  auto prefab = engine::AssetStore::Load<engine::Prefab>(prefabPath, &error);
  if (!prefab) {
    // Load's error text follows the path, so the log shows both which template failed and why.
    MissingTemplate(prefabPath + ": " + error);
    return nullptr;
  }
  // The local pointer keeps the template alive until the instance has been made.
  return InstantiatePrefab(*prefab);
}

engine::SceneObject* InstantiatePrefab(const engine::Prefab& prefabTemplate) {
  return engine::World::Current().Instantiate(prefabTemplate);
}

engine::SceneObject* InstantiatePrefab(const engine::Prefab& prefabTemplate,
                                       engine::Transform* parent, engine::Vec3 position,
                                       engine::Quat rotation) {
  return engine::World::Current().Instantiate(prefabTemplate, parent, position, rotation);
}

engine::SceneObject* InstantiatePrefab(const std::shared_ptr<engine::Prefab>& prefabTemplate) {
  if (!prefabTemplate) {
    MissingTemplate("none given");
    return nullptr;
  }
  return InstantiatePrefab(*prefabTemplate);
}

engine::SceneObject* InstantiatePrefab(const std::shared_ptr<engine::Prefab>& prefabTemplate,
                                       engine::Transform* parent, engine::Vec3 position,
                                       engine::Quat rotation) {
  // This test must precede the dereference below, since a reference form cannot detect null.
  if (!prefabTemplate) {
    MissingTemplate("none given");
    return nullptr;
  }
  return InstantiatePrefab(*prefabTemplate, parent, position, rotation);
}

}  // namespace PrefabUtils
