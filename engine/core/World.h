// The world: every live scene object, the frame phases that call the components, deferred
// destruction, template instantiation, and carrying out the scene loads the manager was asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SceneReader.h"

namespace engine {

class AudioDevice;
struct TypeInfo;

class World final {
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

  // The sound output the world's audio sources play through; the engine that owns both sets it.
  // Null: the sources stay silent.
  AudioDevice* audio() const { return audio_; }
  void SetAudio(AudioDevice* device) { audio_ = device; }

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
  friend class SceneReader;
  // The reader's steps that reach into components: attach one read from a file, and drop those
  // that were never created (they read as gone to every reference at once, and are freed
  // together, in one pass over the world's lists).
  Component* AttachLoaded(SceneObject* o, std::unique_ptr<Component> c, const TypeInfo* type,
                          bool enabled);
  static void MarkLeftOut(Component* c);
  // Ends a batch begun with ++batchDepth_: its components join the live list.
  void EndBatch();
  // The order of the live list: by execution order, then by creation.
  static bool RunsBefore(const Component* a, const Component* b);
  void DropLeftOut(const std::vector<Component*>& leftOut);
  void ActivateBatch(const std::vector<SceneObject*>& roots);
  void Show(Component* c);
  void Hide(Component* c);
  void QueueStart(Component* c);
  // The objects and their subtrees, now.
  void DestroyNow(const std::vector<SceneObject*>& roots);
  // False (logged) when the scene file cannot be read; the current scene then stays.
  bool LoadScene(const SceneManager::Pending& p);

  AudioDevice* audio_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> live_;        // sorted by (execution order, creation index)
  std::vector<Component*> batchLive_;   // attached during the batch under way, to join live_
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
      if (auto* t = dynamic_cast<T*>(c.get());
          t && !c->destroyPending() && (includeInactive || c->enabled()))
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
      if (auto* t = dynamic_cast<T*>(c.get());
          t && !c->destroyPending() && (includeInactive || c->enabled()))
        out.push_back(t);
  }
  return out;
}

}  // namespace engine
