// The world: every live scene object, the frame phases that call the components, deferred
// destruction, template instantiation, and the scenes (build list, loads, notifications).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/SceneObject.h"

namespace engine {

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  bool valid() const { return buildIndex >= 0; }
};

enum class SceneLoadMode { Single = 0, Additive = 1 };

// Handle of an asynchronous scene load. The scene is read in the background (here: at the
// start of the next frame) and replaces the current one once activation is allowed.
class SceneLoadOperation {
 public:
  bool allowSceneActivation = true;
  bool isDone() const { return done_; }
  float progress() const { return progress_; }

 private:
  friend class SceneManager;
  friend class World;
  std::string name_;
  bool done_ = false;
  float progress_ = 0;
};

class SceneManager {
 public:
  // The scenes of the build in order; a scene's build index is its position. The file of a
  // scene is "scenes/<name>.json" under the content folder.
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& buildList() const { return build_; }
  bool IsInBuild(std::string_view name) const { return BuildIndexOf(name) >= 0; }
  int BuildIndexOf(std::string_view name) const;

  // Replaces the current scene at the start of the next frame. Unknown scenes log an error and
  // change nothing.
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
  };
  std::vector<std::string> build_;
  SceneInfo active_;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, LoadedListener>> listeners_;
  int nextListenerId_ = 1;
  std::vector<std::function<void()>> firstLoadHooks_;
  bool firstLoadDone_ = false;
};

// Where a content file's values are read: the file, the objects it defines by id, and the
// field being read, so that every error names them.
class LoadContext {
 public:
  explicit LoadContext(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }
  void PushField(std::string what) { path_.push_back(std::move(what)); }
  void PopField() { path_.pop_back(); }
  std::string Where() const;
  void Error(std::string_view message);
  int errorCount() const { return errors_; }
  std::map<std::string, SceneObject*, std::less<>>& ids() { return ids_; }

 private:
  std::string file_;
  std::vector<std::string> path_;
  std::map<std::string, SceneObject*, std::less<>> ids_;
  int errors_ = 0;
};

// Names one more step of the path for the errors while it lives.
class FieldScope {
 public:
  FieldScope(LoadContext& ctx, std::string what) : ctx_(ctx) { ctx_.PushField(std::move(what)); }
  ~FieldScope() { ctx_.PopField(); }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  LoadContext& ctx_;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world in use; one exists at a time (the program's, or a test's). Current() ends the
  // program with a reason when there is none: code that runs outside a world is a fault.
  static World& Current();
  static bool HasCurrent();

  SceneManager& scenes() { return scenes_; }

  // A new empty object at the root (or under parent), active.
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Destroyed at the end of the frame (its descendants and components with it).
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  void KeepAcrossLoads(SceneObject* object);

  // Creates the objects of a template under `parent`; with a position/rotation the root is put
  // there in world space, else at the template's own. Returns the new root, or null (logged)
  // when the template is empty or broken.
  SceneObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr,
                           std::optional<Vec3> worldPosition = std::nullopt,
                           std::optional<Quat> worldRotation = std::nullopt);

  // Every live object, in creation order.
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  // The first component of type T on an active object, in creation order (enabled ones only
  // unless includeDisabled).
  template <class T>
  T* FindFirst(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const;

  // ---- Frame phases, in the order the main loop calls them (see LIFECYCLE.md) ----
  void ApplyPendingSceneLoad();
  void RunFirstFrames();
  void RunFrames();
  void EndFrame();

  // Destroys everything at once, persistent objects included (end of run, tests).
  void Clear();

  // ---- What the frame loop asks between frames ----
  // Counts the visible changes of this world's objects, so that a frame with nothing new need
  // not be drawn again.
  ChangeCounter& changes() { return changes_; }
  const ChangeCounter& changes() const { return changes_; }
  // For code that watches the clock from OnFrame: asks for a frame once this game time (scaled
  // by the time scale) or real time has passed, since the main loop may sleep while nothing
  // animates. A request holds until a frame has begun after its time.
  void RequestFrameAt(double gameTime);
  void RequestFrameAtRealtime(double realTime);
  // Seconds of real time from now until the world needs a frame: 0 when a scene load is
  // pending, a shown component waits for its first frame, or a requested time has come;
  // infinity when nothing here waits for the clock.
  double SecondsUntilFrameNeeded();

  // Lifecycle plumbing used by SceneObject and Component.
  void ComponentAttached(Component* c);
  void ObjectActivated(SceneObject* o);
  void ObjectDeactivated(SceneObject* o);
  void ComponentEnabledChanged(Component* c);
  std::uint64_t NextCreationIndex() { return ++creationCounter_; }

 private:
  std::vector<SceneObject*> BuildObjects(const Json& list, Transform* parent, LoadContext& ctx,
                                          std::vector<std::pair<Component*, const Json*>>& made);
  void SetFields(std::vector<std::pair<Component*, const Json*>>& made, LoadContext& ctx);
  void LeaveOutIncomplete(std::vector<std::pair<Component*, const Json*>>& made, LoadContext& ctx);
  void ActivateBatch(const std::vector<SceneObject*>& roots);
  void Show(Component* c);
  void Hide(Component* c);
  void QueueStart(Component* c);
  void DestroyNow(SceneObject* o);
  void LoadScene(const SceneManager::Pending& p);

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> live_;        // sorted by (execution order, creation index)
  std::vector<Component*> startQueue_;  // waiting for their first-frame call
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  SceneManager scenes_;
  std::uint64_t creationCounter_ = 0;
  int batchDepth_ = 0;
  ChangeCounter changes_;
  // Requested frame times, earliest first; passed ones are dropped when the next is asked for.
  std::priority_queue<double, std::vector<double>, std::greater<>> gameTimeRequests_;
  std::priority_queue<double, std::vector<double>, std::greater<>> realTimeRequests_;
};

template <class T>
T* World::FindFirst(bool includeInactive) const {
  for (const auto& o : objects_) {
    if (o->destroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending() && (includeInactive || c->enabled()))
        return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindAll(bool includeInactive) const {
  std::vector<T*> out;
  for (const auto& o : objects_) {
    if (o->destroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending() && (includeInactive || c->enabled()))
        out.push_back(t);
  }
  return out;
}

}  // namespace engine
