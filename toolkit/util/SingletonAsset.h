// Base of configuration asset types that have one shared instance, found among the loaded
// assets or loaded by resource name, and cached per type.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Assets.h"

// Derive as `class MySO : public SingletonAsset<MySO>` and register MySO as an asset type.
template <class T>
class SingletonAsset : public engine::Asset {
 public:
  // The cached instance; when there is none (or the cached asset has been unloaded), the first
  // loaded asset of type T, which is then cached. Null when none is loaded; the next call
  // looks again.
  static std::shared_ptr<T> Instance() {
    if (auto cached = instance.lock()) return cached;
    auto loaded = engine::AssetStore::LoadedOfType(typeid(T));
    if (!loaded.empty()) instance = std::static_pointer_cast<T>(loaded.front());
    return instance.lock();
  }

  // Loads the asset stored under that resource name and caches the result, also when nothing
  // is stored there (which empties the cache).
  static std::shared_ptr<T> FindAsAssetInResourcesFolder(const std::string& assetname) {
    std::shared_ptr<T> found = engine::AssetStore::Load<T>(assetname);
    instance = found;
    return found;
  }

 protected:
  SingletonAsset() = default;

 private:
  // Weak: the asset store owns the assets; an unloaded one reads as none here.
  static inline std::weak_ptr<T> instance;
};
