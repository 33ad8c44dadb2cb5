// The scenes of the build and the requests to load one: build list, pending loads, load
// handles, loaded listeners and the hooks after the first load. The world carries the loads out.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using Json = nlohmann::json;

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  bool valid() const { return buildIndex >= 0; }
};

enum class SceneLoadMode { Single = 0, Additive = 1 };

// Handle of an asynchronous scene load. The scene's file is read when the load is asked for, and
// the scene replaces the current one at the start of a frame once activation is allowed.
class SceneLoadOperation final {
 public:
  bool allowSceneActivation = true;
  bool isDone() const { return done_; }
  // Done, but the scene file could not be read: the scene before it stays.
  bool failed() const { return failed_; }
  float progress() const { return progress_; }

 private:
  friend class SceneManager;
  friend class World;
  std::string name_;
  bool done_ = false;
  bool failed_ = false;
  float progress_ = 0;
};

class SceneManager final {
 public:
  // The scenes of the build in order; a scene's build index is its position. The file of a
  // scene is "scenes/<name>.json" under the content folder.
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& buildList() const { return build_; }
  bool IsInBuild(std::string_view name) const { return BuildIndexOf(name) >= 0; }
  int BuildIndexOf(std::string_view name) const;

  // The scene's file under the content folder.
  static std::string FilePath(std::string_view name);

  // Replaces the current scene at the start of the next frame. Unknown scenes, and scenes whose
  // file cannot be read or parsed, log an error and change nothing. The pictures the scene's
  // file names start decoding on worker threads at once (AssetStore::LoadAheadNamedIn).
  void Load(std::string_view name);
  void Load(int buildIndex);
  std::shared_ptr<SceneLoadOperation> LoadAsync(std::string_view name);

  SceneInfo activeScene() const { return active_; }
  bool loadPending() const { return !pending_.empty(); }

  using LoadedListener = std::function<void(const SceneInfo&, SceneLoadMode)>;
  int AddLoadedListener(LoadedListener l);
  void RemoveLoadedListener(int id);
  // Runs once, right after the first scene has loaded (and its notification has passed).
  void AddAfterFirstLoadHook(std::function<void()> hook);

 private:
  friend class World;
  struct Pending {
    std::string name;
    std::shared_ptr<SceneLoadOperation> op;  // null for a plain load
    std::shared_ptr<const Json> file;        // the scene's file, parsed; null when it was not
  };
  void Request(std::string name, std::shared_ptr<SceneLoadOperation> op);

  std::vector<std::string> build_;
  SceneInfo active_;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, LoadedListener>> listeners_;
  int nextListenerId_ = 1;
  std::vector<std::function<void()>> firstLoadHooks_;
  bool firstLoadDone_ = false;
};

}  // namespace engine
