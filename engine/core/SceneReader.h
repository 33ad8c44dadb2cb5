// Where content files are read into scene objects: the error context every reader shares, and
// the reader that builds objects and components from the "objects" list of a scene file or an
// object template.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

using Json = nlohmann::json;

class Component;
class SceneObject;
class Transform;
class World;

// Where a content file's values are read: the file, the objects it defines by id, and the
// field being read, so that every error names them.
class LoadContext final {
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
class FieldScope final {
 public:
  FieldScope(LoadContext& ctx, std::string what) : ctx_(ctx) { ctx_.PushField(std::move(what)); }
  ~FieldScope() { ctx_.PopField(); }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  LoadContext& ctx_;
};

// Builds the objects of a content file's "objects" list into the world. Objects are made
// "building" (no lifecycle calls) until the world activates the batch.
class SceneReader final {
 public:
  // Objects deeper in the tree (counted from the world's root) are left out with an error: a
  // tree is walked by many, and every frame.
  static constexpr int kMaxObjectDepth = 100;

  SceneReader(World& world, LoadContext& ctx) : world_(world), ctx_(ctx) {}

  // Creates the objects of the list under `parent` with their components; returns the roots.
  // Never recurses, however deep the file nests.
  std::vector<SceneObject*> Build(const Json& list, Transform* parent);
  // Reads the fields of every component made, then leaves out those missing a required field.
  void SetFields();

 private:
  // One object with its transform and components; its field stays pushed for its children.
  SceneObject* BuildOne(const Json& oj, Transform* parent);
  // Notes which objects a component's fields name, so that leaving a component of one out
  // looks again at those that refer to it.
  void NoteReferences(Component* c, const Json& fields);
  void LeaveOutIncomplete();

  World& world_;
  LoadContext& ctx_;
  std::vector<std::pair<Component*, const Json*>> made_;
  std::unordered_map<const SceneObject*, std::vector<Component*>> referrers_;
};

}  // namespace engine
