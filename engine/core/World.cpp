// The world: object lifecycle, the frame phases, deferred destruction, content instantiation
// and scene loading. The order of everything here is written down in LIFECYCLE.md.
#include "engine/core/World.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
World* gCurrent = nullptr;

int OrderOf(const Component* c) { return c->type() ? c->type()->order : 0; }

}  // namespace

// ---- SceneManager ----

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
  pending_.push_back({std::string(name), nullptr});
}

void SceneManager::Load(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
    Log::Error(Format("Scene with build index {0} cannot be loaded: the build has {1} scenes.", buildIndex,
                      build_.size()));
    return;
  }
  pending_.push_back({build_[static_cast<size_t>(buildIndex)], nullptr});
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  if (!IsInBuild(name)) {
    Log::Error(Format("Scene '{0}' cannot be loaded: it is not in the build list.", name));
    return nullptr;
  }
  pending_.push_back({std::string(name), op});
  return op;
}

int SceneManager::AddLoadedListener(LoadedListener l) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void SceneManager::RemoveLoadedListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& p) { return p.first == id; }),
                   listeners_.end());
}

void SceneManager::AddAfterFirstLoadHook(std::function<void()> hook) {
  firstLoadHooks_.push_back(std::move(hook));
}

// ---- LoadContext ----

std::string LoadContext::Where() const {
  std::string w = file_;
  for (size_t i = 0; i < path_.size(); ++i) w += (i == 0 ? ": " : " > ") + path_[i];
  return w;
}

void LoadContext::Error(std::string_view message) {
  ++errors_;
  Log::Error("Content error in " + Where() + ": " + std::string(message));
}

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

void World::Destroy(SceneObject* o) {
  if (!o || o->destroyPending_) return;
  o->destroyPending_ = true;
  for (auto& c : o->components_) c->destroyPending_ = true;
  for (Transform* child : o->transform_.children_) Destroy(child->owner_);
  destroyQueue_.push_back(o);
}

void World::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  componentDestroyQueue_.push_back(c);
}

void World::KeepAcrossLoads(SceneObject* o) {
  if (!o) return;
  if (o->transform_.parent()) {
    // Only whole trees survive a load: keep the root.
    KeepAcrossLoads(o->transform_.parent()->owner_);
    return;
  }
  o->keepAcrossLoads_ = true;
}

void World::ComponentAttached(Component* c) {
  c->creationIndex_ = NextCreationIndex();
  if (!c->type_) c->type_ = TypeRegistry::Find(std::type_index(typeid(*c)));
  auto pos = std::upper_bound(live_.begin(), live_.end(), c, [](const Component* a, const Component* b) {
    int oa = OrderOf(a), ob = OrderOf(b);
    return oa != ob ? oa < ob : a->creationIndex_ < b->creationIndex_;
  });
  live_.insert(pos, c);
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

void World::ObjectActivated(SceneObject* o) {
  // Components of this object first, then the children that are active themselves.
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
  auto children = o->transform_.children_;
  for (Transform* child : children)
    if (child->owner_->activeSelf_ && o->activeInHierarchy()) ObjectActivated(child->owner_);
}

void World::ObjectDeactivated(SceneObject* o) {
  auto& sched = RoutineScheduler::Current();
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (c->shown_) Hide(c);
    sched.StopAll(c);
    sched.StopAll(&c->invokeKey_);
  }
  auto children = o->transform_.children_;
  for (Transform* child : children)
    if (child->owner_->activeSelf_) ObjectDeactivated(child->owner_);
}

void World::ComponentEnabledChanged(Component* c) {
  SceneObject* o = c->object_;
  if (o->building_ || !o->activeInHierarchy() || !c->created_) return;
  if (c->enabled_ && !c->shown_ && !c->destroyPending_) Show(c);
  else if (!c->enabled_ && c->shown_) Hide(c);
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
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
    }
    std::vector<SceneObject*> objs;
    objs.swap(destroyQueue_);
    for (SceneObject* o : objs) {
      // A child queued with its parent has gone with the parent already.
      bool stillThere = std::any_of(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; });
      if (stillThere && !(o->transform_.parent() && o->transform_.parent()->owner_->destroyPending_)) DestroyNow(o);
    }
  }
}

void World::DestroyNow(SceneObject* root) {
  // The subtree, parents before children. The hide and destroy calls may create objects under
  // it; those go too, with their own calls, or they would be left with a freed parent.
  std::vector<SceneObject*> tree{root};
  std::unordered_set<SceneObject*> inTree{root};
  auto gather = [&] {
    for (size_t i = 0; i < tree.size(); ++i)
      for (Transform* child : tree[i]->transform_.children_)
        if (inTree.insert(child->owner_).second) tree.push_back(child->owner_);
  };
  gather();
  auto& sched = RoutineScheduler::Current();
  for (size_t done = 0; done < tree.size();) {
    const size_t end = tree.size();
    for (size_t i = done; i < end; ++i) {
      SceneObject* o = tree[i];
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
      for (size_t k = 0; k < tree[i]->components_.size(); ++k) tree[i]->components_[k]->OnDestroyed();
    done = end;
    gather();  // objects those calls created under the subtree
  }
  for (SceneObject* o : tree) {
    for (auto& cp : o->components_) {
      Component* c = cp.get();
      live_.erase(std::remove(live_.begin(), live_.end(), c), live_.end());
      startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c), startQueue_.end());
      componentDestroyQueue_.erase(std::remove(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), c),
                                   componentDestroyQueue_.end());
    }
    destroyQueue_.erase(std::remove(destroyQueue_.begin(), destroyQueue_.end(), o), destroyQueue_.end());
  }
  if (Transform* p = root->transform_.parent_) {
    auto& c = p->children_;
    c.erase(std::remove(c.begin(), c.end(), &root->transform_), c.end());
    root->transform_.parent_ = nullptr;
  }
  // Children first, so that no object outlives its parent's storage while being freed.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    SceneObject* o = *it;
    o->transform_.children_.clear();
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [o](auto& p) { return p.get() == o; }),
                   objects_.end());
  }
  changes_.Mark();
}

void World::Clear() {
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent()) roots.push_back(o.get());
  for (SceneObject* r : roots) DestroyNow(r);
  objects_.clear();
  live_.clear();
  startQueue_.clear();
  destroyQueue_.clear();
  componentDestroyQueue_.clear();
}

// ---- Content ----

std::vector<SceneObject*> World::BuildObjects(const Json& list, Transform* parent, LoadContext& ctx,
                                               std::vector<std::pair<Component*, const Json*>>& made) {
  std::vector<SceneObject*> roots;
  if (!list.is_array()) {
    ctx.Error("expected a list of objects");
    return roots;
  }
  for (const Json& oj : list) {
    if (!oj.is_object()) {
      ctx.Error("an object must be a JSON object");
      continue;
    }
    std::string name = oj.contains("name") && oj["name"].is_string() ? oj["name"].get<std::string>() : "Object";
    ctx.PushField("object '" + name + "'");
    SceneObject* o = CreateObject(name);
    o->building_ = true;
    if (parent) o->transform_.SetParent(parent, false);
    if (auto id = oj.find("id"); id != oj.end()) {
      if (!id->is_string()) ctx.Error("\"id\" must be a text");
      else if (!ctx.ids().emplace(id->get<std::string>(), o).second) ctx.Error("duplicate id '" + id->get<std::string>() + "'");
    }
    auto readTransform = [&](const char* key, auto& value) {
      if (auto it = oj.find(key); it != oj.end()) {
        ctx.PushField(key);
        codec::Read(*it, value, ctx);
        ctx.PopField();
      }
    };
    Vec3 pos{}, scale{1, 1, 1};
    Quat rot{};
    bool active = true;
    readTransform("position", pos);
    readTransform("rotation", rot);
    readTransform("scale", scale);
    readTransform("active", active);
    o->transform_.localPosition_ = pos;
    o->transform_.localRotation_ = rot;
    o->transform_.localScale_ = scale;
    o->activeSelf_ = active;
    if (auto k = oj.find("keepAcrossLoads"); k != oj.end() && k->is_boolean() && k->get<bool>() && !parent)
      o->keepAcrossLoads_ = true;
    if (auto comps = oj.find("components"); comps != oj.end()) {
      if (!comps->is_array()) ctx.Error("\"components\" must be a list");
      else
        for (const Json& cj : *comps) {
          std::string type = cj.is_object() && cj.contains("type") && cj["type"].is_string() ? cj["type"].get<std::string>() : "";
          const TypeInfo* info = TypeRegistry::Find(type);
          if (!info || info->kind != TypeInfo::Kind::Component || !info->makeComponent) {
            ctx.Error(type.empty() ? "a component needs a \"type\"" : "unknown component type '" + type + "'");
            continue;
          }
          std::unique_ptr<Component> c = info->makeComponent();
          c->type_ = info;
          if (auto en = cj.find("enabled"); en != cj.end() && en->is_boolean()) c->enabled_ = en->get<bool>();
          made.emplace_back(o->AttachComponent(std::move(c)), &cj);
        }
    }
    if (auto kids = oj.find("children"); kids != oj.end()) BuildObjects(*kids, &o->transform_, ctx, made);
    ctx.PopField();
    roots.push_back(o);
  }
  return roots;
}

void World::SetFields(std::vector<std::pair<Component*, const Json*>>& made, LoadContext& ctx) {
  for (auto& [c, cj] : made) {
    SceneObject* o = c->object_;
    auto fields = cj->find("fields");
    if (fields == cj->end()) continue;  // required fields are checked below all the same
    ctx.PushField("object '" + o->name() + "'");
    ctx.PushField("component '" + c->type_->name + "'");
    if (!fields->is_object()) {
      ctx.Error("\"fields\" must be an object");
    } else {
      void* target = c->type_->fromComponent(c);
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        ctx.PushField("field '" + it.key() + "'");
        if (const FieldInfo* f = c->type_->FindField(it.key()))
          f->read(target, it.value(), ctx);
        else
          ctx.Error("unknown field of " + c->type_->name);
        ctx.PopField();
      }
    }
    ctx.PopField();
    ctx.PopField();
  }
  LeaveOutIncomplete(made, ctx);
}

void World::LeaveOutIncomplete(std::vector<std::pair<Component*, const Json*>>& made, LoadContext& ctx) {
  // Leaving one out can unset a reference of another, so repeat until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = made.begin(); it != made.end();) {
      Component* c = it->first;
      const FieldInfo* missing = nullptr;
      const void* target = c->type_->fromComponent(c);
      for (const FieldInfo& f : c->type_->fields)
        if (f.required && !f.isSet(target)) {
          missing = &f;
          break;
        }
      if (!missing) {
        ++it;
        continue;
      }
      SceneObject* o = c->object_;
      ctx.PushField("object '" + o->name() + "'");
      ctx.PushField("component '" + c->type_->name + "'");
      ctx.Error("required field '" + missing->name + "' is not set; the component is left out");
      ctx.PopField();
      ctx.PopField();
      // Never created: it goes without any call.
      live_.erase(std::remove(live_.begin(), live_.end(), c), live_.end());
      auto& list = o->components_;
      list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
      it = made.erase(it);
      changed = true;
    }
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
  std::stable_sort(comps.begin(), comps.end(), [](const Component* a, const Component* b) { return OrderOf(a) < OrderOf(b); });
  for (Component* c : comps) {
    SceneObject* o = c->object_;
    if (c->destroyPending_ || c->created_ || !o->activeInHierarchy()) continue;
    c->created_ = true;
    c->OnCreate();
    if (c->enabled_ && !c->shown_ && !c->destroyPending_ && o->activeInHierarchy()) Show(c);
  }
}

SceneObject* World::Instantiate(const Prefab& prefab, Transform* parent, std::optional<Vec3> worldPosition,
                                std::optional<Quat> worldRotation) {
  LoadContext ctx(prefab.path());
  std::vector<std::pair<Component*, const Json*>> made;
  ++batchDepth_;
  std::vector<SceneObject*> roots = BuildObjects(prefab.root()["objects"], parent, ctx, made);
  SetFields(made, ctx);
  --batchDepth_;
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

void World::LoadScene(const SceneManager::Pending& p) {
  // The current scene goes first, except what is kept across loads.
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (!o->transform_.parent() && !o->keepAcrossLoads_) roots.push_back(o.get());
  for (SceneObject* r : roots) DestroyNow(r);

  std::string path = "scenes/" + p.name + ".json";
  LoadContext ctx(path);
  std::string text, error;
  std::vector<SceneObject*> made_roots;
  std::vector<std::pair<Component*, const Json*>> made;
  Json j;
  if (!AssetStore::ReadText(path, text, &error)) {
    ctx.Error(error);
  } else {
    j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("objects"))
      ctx.Error("a scene file is a JSON object with \"objects\": [...]");
    else {
      ++batchDepth_;
      made_roots = BuildObjects(j["objects"], nullptr, ctx, made);
      SetFields(made, ctx);
      --batchDepth_;
    }
  }
  scenes_.active_ = {p.name, scenes_.BuildIndexOf(p.name)};
  Log::Info(Format("Scene '{0}' loaded (build index {1}).", p.name, scenes_.active_.buildIndex));
  ActivateBatch(made_roots);
  auto listeners = scenes_.listeners_;
  for (auto& [id, l] : listeners) l(scenes_.active_, SceneLoadMode::Single);
  if (!scenes_.firstLoadDone_) {
    scenes_.firstLoadDone_ = true;
    // By index, on a copy: a hook may add another one, which then runs as well.
    for (size_t i = 0; i < scenes_.firstLoadHooks_.size(); ++i) {
      std::function<void()> hook = scenes_.firstLoadHooks_[i];
      hook();
    }
  }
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
    LoadScene(front);
    if (front.op) {
      front.op->progress_ = 1;
      front.op->done_ = true;
    }
  }
}

}  // namespace engine
