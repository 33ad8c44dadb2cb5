// The build list and the requests to load scenes; the world carries them out each frame.
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"

namespace engine {

void SceneManager::SetBuildList(std::vector<std::string> names) { build_ = std::move(names); }

int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == name) return static_cast<int>(i);
  return -1;
}

void SceneManager::Load(std::string_view name) {
  if (!IsInBuild(name)) {
    Log::Error(Format("Scene '{0}' cannot be loaded: it is not in the build list.", name));
    return;
  }
  Request(std::string(name), nullptr);
}

void SceneManager::Load(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
    Log::Error(Format("Scene with build index {0} cannot be loaded: the build has {1} scenes.",
                      buildIndex, build_.size()));
    return;
  }
  Request(build_[static_cast<size_t>(buildIndex)], nullptr);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  if (!IsInBuild(name)) {
    Log::Error(Format("Scene '{0}' cannot be loaded: it is not in the build list.", name));
    return nullptr;
  }
  Request(std::string(name), op);
  return op;
}

std::string SceneManager::FilePath(std::string_view name) {
  return "scenes/" + std::string(name) + ".json";
}

void SceneManager::Request(std::string name, std::shared_ptr<SceneLoadOperation> op) {
  // What the file names is decoded while the frames up to the load go on (at the program's
  // start, while the window opens). A file that cannot be read is reported by the load.
  std::string text;
  auto file = std::make_shared<Json>();
  if (AssetStore::ReadText(FilePath(name), text, nullptr) && ParseJson(text, *file, nullptr)) {
    AssetStore::LoadAheadNamedIn(file);
  } else {
    file.reset();
  }
  pending_.push_back({std::move(name), std::move(op), std::move(file)});
}

int SceneManager::AddLoadedListener(LoadedListener l) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void SceneManager::RemoveLoadedListener(int id) {
  listeners_.erase(
      std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& p) { return p.first == id; }),
      listeners_.end());
}

void SceneManager::AddAfterFirstLoadHook(std::function<void()> hook) {
  firstLoadHooks_.push_back(std::move(hook));
}

}  // namespace engine
