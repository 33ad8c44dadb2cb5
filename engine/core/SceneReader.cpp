// The scene-file reader: objects, their transforms, components and fields from the "objects"
// list of a scene file or an object template, every error named by file, object and field.
#include "engine/core/SceneReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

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

// ---- SceneReader ----

std::vector<SceneObject*> SceneReader::Build(const Json& list, Transform* parent) {
  std::vector<SceneObject*> roots;
  if (!list.is_array()) {
    ctx_.Error("expected a list of objects");
    return roots;
  }
  int baseDepth = 0;
  for (const Transform* t = parent; t; t = t->parent()) ++baseDepth;
  // Depth first, each object before its children, as the file reads; a list of its own per
  // level instead of recursion, so that no file can run the stack out.
  struct Level {
    const Json* list;
    std::size_t next;
    Transform* parent;
  };
  std::vector<Level> levels{{&list, 0, parent}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.list->size()) {
      levels.pop_back();
      // The field of the object whose children these were.
      if (!levels.empty()) ctx_.PopField();
      continue;
    }
    const Json& oj = (*level.list)[level.next++];
    Transform* const under = level.parent;
    const int depth = baseDepth + static_cast<int>(levels.size());
    if (!oj.is_object()) {
      ctx_.Error("an object must be a JSON object");
      continue;
    }
    SceneObject* o = BuildOne(oj, under);
    if (levels.size() == 1) roots.push_back(o);
    auto kids = oj.find("children");
    if (kids == oj.end()) {
      ctx_.PopField();
    } else if (!kids->is_array()) {
      ctx_.Error("expected a list of objects");
      ctx_.PopField();
    } else if (depth >= kMaxObjectDepth && !kids->empty()) {
      ctx_.Error("objects are nested deeper than " + std::to_string(kMaxObjectDepth) +
                 " levels; the children of this one are left out");
      ctx_.PopField();
    } else {
      levels.push_back({&*kids, 0, &o->transform_});  // its field stays until they are done
    }
  }
  return roots;
}

SceneObject* SceneReader::BuildOne(const Json& oj, Transform* parent) {
  std::string name =
      oj.contains("name") && oj["name"].is_string() ? oj["name"].get<std::string>() : "Object";
  ctx_.PushField("object '" + name + "'");
  SceneObject* o = world_.CreateObject(name);
  o->building_ = true;
  if (parent) o->transform_.SetParent(parent, false);
  if (auto id = oj.find("id"); id != oj.end()) {
    if (!id->is_string())
      ctx_.Error("\"id\" must be a text");
    else if (!ctx_.ids().emplace(id->get<std::string>(), o).second)
      ctx_.Error("duplicate id '" + id->get<std::string>() + "'");
  }
  auto readTransform = [&](const char* key, auto& value) {
    if (auto it = oj.find(key); it != oj.end()) {
      ctx_.PushField(key);
      codec::Read(*it, value, ctx_);
      ctx_.PopField();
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
  o->RefreshActiveInHierarchy();
  if (auto k = oj.find("keepAcrossLoads");
      k != oj.end() && k->is_boolean() && k->get<bool>() && !parent)
    o->keepAcrossLoads_ = true;
  if (auto comps = oj.find("components"); comps != oj.end()) {
    if (!comps->is_array())
      ctx_.Error("\"components\" must be a list");
    else
      for (const Json& cj : *comps) {
        std::string type = cj.is_object() && cj.contains("type") && cj["type"].is_string()
                               ? cj["type"].get<std::string>()
                               : "";
        const TypeInfo* info = TypeRegistry::Find(type);
        if (!info || info->kind != TypeInfo::Kind::Component || !info->makeComponent) {
          ctx_.Error(type.empty() ? "a component needs a \"type\""
                                  : "unknown component type '" + type + "'");
          continue;
        }
        bool enabled = true;
        if (auto en = cj.find("enabled"); en != cj.end() && en->is_boolean())
          enabled = en->get<bool>();
        made_.emplace_back(world_.AttachLoaded(o, info->makeComponent(), info, enabled), &cj);
      }
  }
  return o;
}

void SceneReader::SetFields() {
  for (auto& [c, cj] : made_) {
    SceneObject* o = c->object();
    auto fields = cj->find("fields");
    if (fields == cj->end()) continue;  // required fields are checked below all the same
    ctx_.PushField("object '" + o->name() + "'");
    ctx_.PushField("component '" + c->type()->name + "'");
    if (!fields->is_object()) {
      ctx_.Error("\"fields\" must be an object");
    } else {
      void* target = c->type()->fromComponent(c);
      for (auto it = fields->begin(); it != fields->end(); ++it) {
        ctx_.PushField("field '" + it.key() + "'");
        if (const FieldInfo* f = c->type()->FindField(it.key()))
          f->read(target, it.value(), ctx_);
        else
          ctx_.Error("unknown field of " + c->type()->name);
        ctx_.PopField();
      }
      NoteReferences(c, *fields);
    }
    ctx_.PopField();
    ctx_.PopField();
  }
  LeaveOutIncomplete();
}

void SceneReader::NoteReferences(Component* c, const Json& fields) {
  // Every "#id" text anywhere in the fields (a reference, or one in a list or record): more
  // than the fields that refer, never fewer.
  std::vector<const Json*> todo{&fields};
  while (!todo.empty()) {
    const Json* j = todo.back();
    todo.pop_back();
    if (j->is_string()) {
      const std::string& text = j->get_ref<const std::string&>();
      if (text.size() > 1 && text[0] == '#')
        if (auto it = ctx_.ids().find(std::string_view(text).substr(1)); it != ctx_.ids().end())
          referrers_[it->second].push_back(c);
    } else if (j->is_structured()) {
      for (const Json& item : *j) todo.push_back(&item);
    }
  }
}

void SceneReader::LeaveOutIncomplete() {
  // Leaving one out can unset a reference of another: after the first look at every
  // component, only those that refer to the object of one left out are looked at again, so
  // that a long chain of components that need each other costs one look each.
  std::unordered_set<Component*> kept;
  std::vector<Component*> todo, leftOut;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    kept.insert(it->first);
    todo.push_back(it->first);  // the last first off the back: file order
  }
  while (!todo.empty()) {
    Component* c = todo.back();
    todo.pop_back();
    if (!kept.count(c)) continue;
    const FieldInfo* missing = nullptr;
    const void* target = c->type()->fromComponent(c);
    for (const FieldInfo& f : c->type()->fields)
      if (f.required && !f.isSet(target)) {
        missing = &f;
        break;
      }
    if (!missing) continue;
    SceneObject* o = c->object();
    ctx_.PushField("object '" + o->name() + "'");
    ctx_.PushField("component '" + c->type()->name + "'");
    ctx_.Error("required field '" + missing->name + "' is not set; the component is left out");
    ctx_.PopField();
    ctx_.PopField();
    kept.erase(c);
    World::MarkLeftOut(c);
    leftOut.push_back(c);
    if (auto r = referrers_.find(o); r != referrers_.end())
      for (auto it = r->second.rbegin(); it != r->second.rend(); ++it)
        if (kept.count(*it)) todo.push_back(*it);
  }
  made_.erase(std::remove_if(made_.begin(), made_.end(),
                             [&kept](const auto& m) { return !kept.count(m.first); }),
              made_.end());
  world_.DropLeftOut(leftOut);
}

}  // namespace engine
