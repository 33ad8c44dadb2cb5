// The world: object lifecycle, the frame phases, deferred destruction, template instantiation
// and carrying out scene loads. The order of everything here is written down in LIFECYCLE.md.
#include "engine/core/World.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
World* gCurrent = nullptr;

int OrderOf(const Component* c) { return c->type() ? c->type()->order : 0; }

}  // namespace

// ---- World ----

World::World() { gCurrent = this; }

World::~World() {
  Clear();
  if (gCurrent == this) gCurrent = nullptr;
}

World& World::Current() {
  if (!gCurrent)
    Log::Fatal(
        "World::Current() was called with no world: make an engine (or, in a test, a world) "
        "first.");
  return *gCurrent;
}
bool World::HasCurrent() { return gCurrent != nullptr; }

void World::RequestFrameAt(double gameTime) { gameTimeRequests_.push(gameTime); }
void World::RequestFrameAtRealtime(double realTime) { realTimeRequests_.push(realTime); }

double World::SecondsUntilFrameNeeded() {
  if (scenes_.loadPending()) return 0;
  for (const Component* c : startQueue_)
    if (!c->destroyPending_ && c->isActiveAndEnabled()) return 0;
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // A request is met by the first frame that begins after its time.
  auto next = [](auto& requests, double now) {
    while (!requests.empty() && requests.top() < now) requests.pop();
    return requests.empty() ? kNever : requests.top() - now;
  };
  double wait = next(realTimeRequests_, Time::realtimeSinceStartup());
  const double game = next(gameTimeRequests_, Time::time());
  // Game time stands still at a time scale of 0: only real time can end that wait.
  if (game < kNever && Time::timeScale() > 0) wait = std::min(wait, game / Time::timeScale());
  return std::max(wait, 0.0);
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
  auto o = std::make_unique<SceneObject>(this, std::move(name));
  SceneObject* raw = o.get();
  raw->creationIndex_ = NextCreationIndex();
  objects_.push_back(std::move(o));
  if (parent) {
    // Made under an object marked for destruction: it goes with it, skipped like it.
    raw->destroyPending_ = parent->object()->destroyPending_;
    raw->building_ = true;  // not yet shown: nothing to notify
    raw->transform_.SetParent(parent, false);
    raw->building_ = false;
  }
  changes_.Mark();
  return raw;
}

void World::Destroy(SceneObject* root) {
  if (!root || root->destroyPending_) return;
  // The subtree is marked, and queued children before their parents (a subtree marked before
  // is queued already), without recursion so that no tree runs the stack out. Only objects
  // whose parent is not going are destroyed at the end of the frame, their descendants with
  // them; a child moved out of the tree in the meantime goes on its own.
  struct Visit {
    SceneObject* object;
    std::size_t next;
  };
  auto mark = [](SceneObject* o) {
    o->destroyPending_ = true;
    for (auto& c : o->components_) c->destroyPending_ = true;
  };
  mark(root);
  std::vector<Visit> todo{{root, 0}};
  while (!todo.empty()) {
    Visit& v = todo.back();
    const auto& children = v.object->transform_.children_;
    if (v.next == children.size()) {
      destroyQueue_.push_back(v.object);
      todo.pop_back();
      continue;
    }
    SceneObject* child = children[v.next++]->owner_;
    if (child->destroyPending_) continue;
    mark(child);
    todo.push_back({child, 0});
  }
}

void World::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  componentDestroyQueue_.push_back(c);
}

void World::KeepAcrossLoads(SceneObject* o) {
  if (!o) return;
  // Only whole trees survive a load: keep the root.
  while (o->transform_.parent()) o = o->transform_.parent()->owner_;
  o->keepAcrossLoads_ = true;
}

bool World::RunsBefore(const Component* a, const Component* b) {
  int oa = OrderOf(a), ob = OrderOf(b);
  return oa != ob ? oa < ob : a->creationIndex_ < b->creationIndex_;
}

void World::ComponentAttached(Component* c) {
  c->creationIndex_ = NextCreationIndex();
  if (!c->type_) c->type_ = TypeRegistry::Find(std::type_index(typeid(*c)));
  if (batchDepth_ > 0) {
    // A file being read may attach a great many: they join the sorted list together when the
    // batch ends, instead of each moving the ones after it.
    batchLive_.push_back(c);
  } else {
    live_.insert(std::upper_bound(live_.begin(), live_.end(), c, RunsBefore), c);
  }
  SceneObject* o = c->object_;
  // An object marked for destruction takes no new life: its new component goes with it.
  if (o->destroyPending_) c->destroyPending_ = true;
  if (o->building_ || batchDepth_ > 0 || !o->activeInHierarchy() || c->destroyPending_) return;
  c->created_ = true;
  c->OnCreate();
  if (c->enabled_ && !c->destroyPending_ && o->activeInHierarchy() && !c->shown_) Show(c);
}

void World::Show(Component* c) {
  c->shown_ = true;
  changes_.Mark();
  c->OnShow();
  QueueStart(c);
}

void World::Hide(Component* c) {
  c->shown_ = false;
  changes_.Mark();
  c->OnHide();
}

void World::QueueStart(Component* c) {
  if (c->started_ || c->inStartQueue_) return;
  c->inStartQueue_ = true;
  startQueue_.push_back(c);
}

void World::ObjectActivated(SceneObject* root) {
  // Components of an object first, then the children that are active themselves, depth first;
  // a list of the objects under way instead of recursion, so that no tree runs the stack out.
  // The children are taken as they were when their parent was reached.
  struct Visit {
    SceneObject* object;
    std::vector<Transform*> children;
    std::size_t next;
  };
  std::vector<Visit> todo;
  auto enter = [&](SceneObject* o) {
    auto comps = o->components_.size();
    for (size_t i = 0; i < comps && i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyPending_ || !o->activeInHierarchy()) continue;
      if (!c->created_) {
        c->created_ = true;
        c->OnCreate();
      }
      if (c->enabled_ && !c->shown_ && !c->destroyPending_ && o->activeInHierarchy()) Show(c);
    }
    todo.push_back({o, o->transform_.children_, 0});
  };
  enter(root);
  while (!todo.empty()) {
    Visit& v = todo.back();
    if (v.next == v.children.size()) {
      todo.pop_back();
      continue;
    }
    SceneObject* child = v.children[v.next++]->owner_;
    if (child->activeSelf_ && v.object->activeInHierarchy()) enter(child);
  }
}

void World::ObjectDeactivated(SceneObject* root) {
  auto& sched = RoutineScheduler::Current();
  struct Visit {
    std::vector<Transform*> children;
    std::size_t next;
  };
  std::vector<Visit> todo;
  auto enter = [&](SceneObject* o) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->shown_) Hide(c);
      sched.StopAll(c);
      sched.StopAll(&c->invokeKey_);
    }
    todo.push_back({o->transform_.children_, 0});
  };
  enter(root);
  while (!todo.empty()) {
    Visit& v = todo.back();
    if (v.next == v.children.size()) {
      todo.pop_back();
      continue;
    }
    SceneObject* child = v.children[v.next++]->owner_;
    if (child->activeSelf_) enter(child);
  }
}

void World::ComponentEnabledChanged(Component* c) {
  SceneObject* o = c->object_;
  if (o->building_ || !o->activeInHierarchy() || !c->created_) return;
  if (c->enabled_ && !c->shown_ && !c->destroyPending_)
    Show(c);
  else if (!c->enabled_ && c->shown_)
    Hide(c);
}

// ---- Frame phases ----

void World::RunFirstFrames() {
  std::vector<Component*> waiting;
  while (!startQueue_.empty()) {
    std::vector<Component*> batch;
    batch.swap(startQueue_);
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
      int oa = OrderOf(a), ob = OrderOf(b);
      return oa != ob ? oa < ob : a->creationIndex_ < b->creationIndex_;
    });
    for (Component* c : batch) {
      if (c->destroyPending_) {
        c->inStartQueue_ = false;
        continue;
      }
      if (!c->isActiveAndEnabled()) {
        waiting.push_back(c);  // starts when it is next shown
        continue;
      }
      c->inStartQueue_ = false;
      c->started_ = true;
      c->OnFirstFrame();
    }
  }
  startQueue_ = std::move(waiting);
}

void World::RunFrames() {
  std::vector<Component*> snapshot = live_;
  for (Component* c : snapshot)
    if (c->started_ && !c->destroyPending_ && c->isActiveAndEnabled()) c->OnFrame();
}

void World::EndFrame() {
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps) {
      SceneObject* o = c->object_;
      if (o->destroyPending_) continue;  // goes with its object
      auto& sched = RoutineScheduler::Current();
      if (c->shown_) Hide(c);
      sched.StopAll(c);
      sched.StopAll(&c->invokeKey_);
      c->OnDestroyed();
      live_.erase(std::remove(live_.begin(), live_.end(), c), live_.end());
      startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c), startQueue_.end());
      auto& list = o->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }),
                 list.end());
    }
    std::vector<SceneObject*> objs;
    objs.swap(destroyQueue_);
    // Everything queued is alive now. A child queued with its parent goes with it.
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objs)
      if (!(o->transform_.parent() && o->transform_.parent()->owner_->destroyPending_))
        roots.push_back(o);
    DestroyNow(roots);
  }
}

void World::DestroyNow(const std::vector<SceneObject*>& roots) {
  // Tree by tree, each gets its calls, parents before children. The hide and destroy calls may
  // create objects under it; those go too, with their own calls, or they would be left with a
  // freed parent. Then every tree is freed at once: one pass over the world's lists, however
  // many trees go (a scene of many objects at the root would otherwise cost a pass per object).
  std::vector<SceneObject*> all;
  std::unordered_set<SceneObject*> inAll;
  auto& sched = RoutineScheduler::Current();
  for (SceneObject* root : roots) {
    if (!inAll.insert(root).second) continue;  // went with an earlier tree
    const std::size_t first = all.size();
    all.push_back(root);
    auto gather = [&] {
      for (size_t i = first; i < all.size(); ++i)
        for (Transform* child : all[i]->transform_.children_)
          if (inAll.insert(child->owner_).second) all.push_back(child->owner_);
    };
    gather();
    for (size_t done = first; done < all.size();) {
      const size_t end = all.size();
      for (size_t i = done; i < end; ++i) {
        SceneObject* o = all[i];
        o->destroyPending_ = true;
        for (auto& cp : o->components_) {
          Component* c = cp.get();
          c->destroyPending_ = true;
          if (c->shown_) Hide(c);
          sched.StopAll(c);
          sched.StopAll(&c->invokeKey_);
        }
      }
      for (size_t i = done; i < end; ++i)
        for (size_t k = 0; k < all[i]->components_.size(); ++k)
          all[i]->components_[k]->OnDestroyed();
      done = end;
      gather();  // objects those calls created under the subtree
    }
    // From here the tree is gone to everyone else, as it would be once freed: references to it
    // read as none, and it hangs under no parent.
    for (size_t i = first; i < all.size(); ++i) {
      all[i]->life()->alive = false;
      for (auto& cp : all[i]->components_) cp->life()->alive = false;
    }
    if (Transform* p = root->transform_.parent_) {
      auto& c = p->children_;
      c.erase(std::remove(c.begin(), c.end(), &root->transform_), c.end());
      root->transform_.parent_ = nullptr;
    }
  }
  if (all.empty()) return;
  std::unordered_set<const Component*> going;
  for (SceneObject* o : all)
    for (auto& cp : o->components_) going.insert(cp.get());
  auto dropGoing = [&going](std::vector<Component*>& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&going](const Component* c) { return going.count(c) > 0; }),
               list.end());
  };
  dropGoing(live_);
  dropGoing(batchLive_);
  dropGoing(startQueue_);
  dropGoing(componentDestroyQueue_);
  destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                     [&inAll](SceneObject* o) { return inAll.count(o) > 0; }),
                      destroyQueue_.end());
  // Out of the world's list in one pass, kept in the trees' order (parents before children).
  std::unordered_map<const SceneObject*, std::size_t> place;
  for (std::size_t i = 0; i < all.size(); ++i) place.emplace(all[i], i);
  std::vector<std::unique_ptr<SceneObject>> owned(all.size());
  std::size_t kept = 0;
  for (auto& p : objects_) {
    if (auto it = place.find(p.get()); it != place.end())
      owned[it->second] = std::move(p);
    else
      objects_[kept++] = std::move(p);
  }
  objects_.resize(kept);
  // Children first, so that no object outlives its parent's storage while being freed.
  for (SceneObject* o : all) o->transform_.children_.clear();
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) it->reset();
  changes_.Mark();
}

void World::Clear() {
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent()) roots.push_back(o.get());
  DestroyNow(roots);
  objects_.clear();
  live_.clear();
  batchLive_.clear();
  startQueue_.clear();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
}

// ---- Content ----

Component* World::AttachLoaded(SceneObject* o, std::unique_ptr<Component> c, const TypeInfo* type,
                               bool enabled) {
  c->type_ = type;
  c->enabled_ = enabled;
  return o->AttachComponent(std::move(c));
}

void World::EndBatch() {
  if (--batchDepth_ > 0 || batchLive_.empty()) return;
  // Made in creation order: sorted by execution order, they merge with the list in one pass.
  std::stable_sort(batchLive_.begin(), batchLive_.end(), RunsBefore);
  const auto middle = live_.insert(live_.end(), batchLive_.begin(), batchLive_.end());
  std::inplace_merge(live_.begin(), middle, live_.end(), RunsBefore);
  batchLive_.clear();
}

void World::MarkLeftOut(Component* c) { c->life()->alive = false; }

void World::DropLeftOut(const std::vector<Component*>& leftOut) {
  // Never created: they go without any call.
  if (leftOut.empty()) return;
  const std::unordered_set<const Component*> going(leftOut.begin(), leftOut.end());
  for (auto* list : {&live_, &batchLive_})
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&going](const Component* c) { return going.count(c) > 0; }),
                list->end());
  std::unordered_set<SceneObject*> owners;
  for (Component* c : leftOut) owners.insert(c->object_);
  for (SceneObject* o : owners) {
    auto& list = o->components_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&going](const auto& p) { return going.count(p.get()) > 0; }),
               list.end());
  }
}

void World::ActivateBatch(const std::vector<SceneObject*>& roots) {
  // Every object of the batch, parents before children.
  std::vector<SceneObject*> all(roots.begin(), roots.end());
  for (size_t i = 0; i < all.size(); ++i)
    for (Transform* child : all[i]->transform_.children_) all.push_back(child->owner_);
  for (SceneObject* o : all) o->building_ = false;
  std::vector<Component*> comps;
  for (SceneObject* o : all)
    for (auto& c : o->components_) comps.push_back(c.get());
  std::stable_sort(comps.begin(), comps.end(),
                   [](const Component* a, const Component* b) { return OrderOf(a) < OrderOf(b); });
  for (Component* c : comps) {
    SceneObject* o = c->object_;
    if (c->destroyPending_ || c->created_ || !o->activeInHierarchy()) continue;
    c->created_ = true;
    c->OnCreate();
    if (c->enabled_ && !c->shown_ && !c->destroyPending_ && o->activeInHierarchy()) Show(c);
  }
}

SceneObject* World::Instantiate(const Prefab& prefab, Transform* parent,
                                std::optional<Vec3> worldPosition,
                                std::optional<Quat> worldRotation) {
  LoadContext ctx(prefab.path());
  SceneReader reader(*this, ctx);
  ++batchDepth_;
  std::vector<SceneObject*> roots = reader.Build(prefab.root()["objects"], parent);
  reader.SetFields();
  EndBatch();
  if (roots.empty()) {
    Log::Error("Cannot instantiate the template " + prefab.path() + ": it has no object.");
    return nullptr;
  }
  SceneObject* root = roots.front();
  if (worldPosition) root->transform_.SetPosition(*worldPosition);
  if (worldRotation) root->transform_.SetRotation(*worldRotation);
  ActivateBatch(roots);
  return root;
}

bool World::LoadScene(const SceneManager::Pending& p) {
  // The file is read first: a scene that cannot be read leaves the current one as it is, rather
  // than an empty world reported as loaded.
  std::string path = SceneManager::FilePath(p.name);
  LoadContext ctx(path);
  // Parsed when the load was asked for; read here when it could not be then, for the reason.
  Json read;
  if (!p.file) {
    std::string text, error;
    if (!AssetStore::ReadText(path, text, &error)) {
      ctx.Error(error);
    } else if (!ParseJson(text, read, &error)) {
      ctx.Error(error);
    }
  }
  const Json& j = p.file ? *p.file : read;
  if (ctx.errorCount() == 0 &&
      (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())) {
    ctx.Error("a scene file is a JSON object with \"objects\": [...]");
  }
  if (ctx.errorCount() > 0) {
    Log::Error(Format("Scene '{0}' cannot be loaded; the current scene stays.", p.name));
    return false;
  }

  // The current scene goes first, except what is kept across loads.
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent() && !o->keepAcrossLoads_) roots.push_back(o.get());
  DestroyNow(roots);

  SceneReader reader(*this, ctx);
  ++batchDepth_;
  std::vector<SceneObject*> made_roots = reader.Build(j["objects"], nullptr);
  reader.SetFields();
  EndBatch();
  scenes_.active_ = {p.name, scenes_.BuildIndexOf(p.name)};
  Log::Info(Format("Scene '{0}' loaded (build index {1}).", p.name, scenes_.active_.buildIndex));
  ActivateBatch(made_roots);
  auto listeners = scenes_.listeners_;
  for (auto& [id, l] : listeners) l(scenes_.active_, SceneLoadMode::Single);
  // What was decoded ahead for the scene and not taken by it is of no use any more.
  AssetStore::DropLoadedAhead();
  if (!scenes_.firstLoadDone_) {
    scenes_.firstLoadDone_ = true;
    // By index, on a copy: a hook may add another one, which then runs as well.
    for (size_t i = 0; i < scenes_.firstLoadHooks_.size(); ++i) {
      std::function<void()> hook = scenes_.firstLoadHooks_[i];
      hook();
    }
  }
  return true;
}

void World::ApplyPendingSceneLoad() {
  auto& pending = scenes_.pending_;
  // Only what was asked before this frame: a load asked while a scene loads (by its objects or
  // a loaded listener) replaces it at the start of the next frame, as every load does.
  for (size_t asked = pending.size(); asked > 0 && !pending.empty(); --asked) {
    SceneManager::Pending front = pending.front();
    if (front.op && !front.op->allowSceneActivation) {
      front.op->progress_ = 0.9f;  // read, waiting for permission to activate
      return;
    }
    pending.erase(pending.begin());
    const bool loaded = LoadScene(front);
    if (front.op) {
      front.op->progress_ = 1;
      front.op->done_ = true;
      front.op->failed_ = !loaded;
    }
  }
}

}  // namespace engine
