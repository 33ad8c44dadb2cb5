// The asset store: safe resource paths, one object per path and type, configuration assets
// read through the type registry, and object templates.
#include "engine/core/Assets.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define PAIRS_LOADS_AHEAD 1
#include <atomic>
#include <future>
#include <thread>
#endif

#include "engine/core/File.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// An asset made by a loader, or why not.
struct Made {
  std::shared_ptr<void> asset;
  std::string error;
};
#ifdef PAIRS_LOADS_AHEAD
using AheadLoad = std::future<Made>;
#else
// Without threads nothing is loaded ahead, and no load is ever waited for.
struct AheadLoad {
  Made get() { return {}; }
};
#endif

struct Store {
  std::string root = "content";
  std::map<std::type_index, AssetStore::Loader> loaders;
  std::map<std::string, std::shared_ptr<void>> cache;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> order;
  std::set<std::string> loading;  // guards against assets that refer to themselves
  // Extensions of the files each type may be loaded ahead for.
  std::vector<std::pair<std::string, std::type_index>> aheadTypes;
  // Loads started ahead, by cache key, until they are loaded or dropped; the walks that start
  // them run on threads of their own, so the map is shared.
  std::mutex aheadMutex;
  std::map<std::string, AheadLoad> ahead;
#ifdef PAIRS_LOADS_AHEAD
  std::vector<std::future<void>> walkers;
#endif
};
Store& S() {
  static Store s;
  return s;
}

std::shared_ptr<void> LoadConfigAsset(const TypeInfo& info, const std::string& path,
                                      std::string* error) {
  std::string text;
  if (!AssetStore::ReadText(path, text, error)) return nullptr;
  Json j;
  if (!ParseAssetFile(text, info.name, j, error)) return nullptr;
  std::shared_ptr<void> value = info.makeValue();
  LoadContext ctx(path);
  if (auto f = j.find("fields"); f != j.end()) codec::ReadRecord(*f, value.get(), info, ctx);
  // An asset without what its type cannot work without is no asset: whoever refers to it reads
  // none, so the failure shows at load with the file's name instead of at first use.
  for (const FieldInfo& field : info.fields)
    if (field.required && !field.isSet(value.get())) {
      if (error) *error = "required field '" + field.name + "' is not set";
      return nullptr;
    }
  return value;
}
}  // namespace

std::string AssetNameFromPath(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

bool ParseAssetFile(std::string_view text, std::string_view typeName, Json& out,
                    std::string* error) {
  if (std::string why; !ParseJson(text, out, &why)) {
    if (error) *error = "not JSON: " + why;
    return false;
  }
  if (!out.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  if (auto t = out.find("type");
      t != out.end() && (!t->is_string() || t->get_ref<const std::string&>() != typeName)) {
    if (error) *error = "the file holds another type than " + std::string(typeName);
    return false;
  }
  return true;
}

Prefab::Prefab(std::string path, std::unique_ptr<Json> root)
    : path_(std::move(path)), root_(std::move(root)) {}
Prefab::~Prefab() = default;

void AssetStore::SetRoot(std::string dir) {
  DropLoadedAhead();  // no walk reads the folder being replaced
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  S().root = std::move(dir);
}

const std::string& AssetStore::Root() { return S().root; }

std::string AssetStore::FullPath(std::string_view p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string_view::npos ||
      p.find('\0') != std::string_view::npos)
    return "";
  // Reject any ".." component: a resource path never leaves the content folder.
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return "";
    start = end + 1;
  }
  return S().root + "/" + std::string(p);
}

bool AssetStore::Exists(std::string_view resourcePath) {
  std::string full = FullPath(resourcePath);
  std::error_code ec;
  return !full.empty() && std::filesystem::is_regular_file(full, ec);
}

bool AssetStore::ReadText(std::string_view resourcePath, std::string& out, std::string* error) {
  std::string full = FullPath(resourcePath);
  if (full.empty()) {
    if (error) *error = "unsafe resource path";
    return false;
  }
  if (std::string why; !ReadFileText(full, out, &why, kMaxContentTextBytes)) {
    if (error) *error = full + ": " + why;
    return false;
  }
  return true;
}

void AssetStore::RegisterLoader(std::type_index type, Loader loader) {
  S().loaders[type] = std::move(loader);
}

void AssetStore::AllowLoadingAhead(std::type_index type, std::string extension) {
  for (const auto& [ext, t] : S().aheadTypes)
    if (ext == extension && t == type) return;
  S().aheadTypes.emplace_back(std::move(extension), type);
}

namespace {
// The cache key of a load without options.
std::string KeyOf(std::type_index type, std::string_view resourcePath) {
  return std::string(type.name()) + "|" + std::string(resourcePath);
}

}  // namespace

#ifdef PAIRS_LOADS_AHEAD
namespace {

// At most this many JSON files are read to find what a scene's load will need.
constexpr std::size_t kMaxFilesReadAhead = 256;

// Whether a path is a file of this extension (more than the extension alone).
bool HasExtension(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() && path.ends_with(extension);
}

// One file to load ahead, and where its result goes.
struct AheadJob {
  std::string full, path;
  AssetStore::Loader load;
  std::promise<Made> made;
};

// Walks `content` for the files it names (see LoadAheadNamedIn), registers a load of each not
// loaded already (`loaded`: the cache's keys when the walk began) in the store, then runs the
// loads on a few threads, this one included.
void WalkAndLoad(std::shared_ptr<const Json> content,
                 std::vector<std::pair<std::string, std::type_index>> types,
                 std::map<std::type_index, AssetStore::Loader> loaders,
                 std::set<std::string> loaded) {
  Store& s = S();
  std::vector<AheadJob> jobs;
  auto found = [&](const std::string& path) {
    for (const auto& [ext, type] : types) {
      if (!HasExtension(path, ext)) continue;
      std::string full = AssetStore::FullPath(path);
      if (full.empty()) continue;
      std::string key = KeyOf(type, path);
      if (loaded.count(key)) continue;
      AheadJob job{std::move(full), path, loaders.at(type), {}};
      std::lock_guard<std::mutex> lock(s.aheadMutex);
      if (s.ahead.emplace(std::move(key), job.made.get_future()).second) {
        jobs.push_back(std::move(job));
      }
    }
  };
  // The JSON files the content names (configuration, templates) are read too, for what they
  // name in turn: a scene's configuration brings the pictures of every card. Iteratively, so
  // that no nesting of the content can exhaust the stack.
  std::set<std::string> read;
  std::vector<std::unique_ptr<Json>> files;
  std::vector<const Json*> todo{content.get()};
  while (!todo.empty()) {
    const Json* j = todo.back();
    todo.pop_back();
    if (j->is_structured()) {
      for (const Json& child : *j) todo.push_back(&child);
      continue;
    }
    if (!j->is_string()) continue;
    const std::string& path = j->get_ref<const std::string&>();
    if (!HasExtension(path, ".json")) {
      found(path);
      continue;
    }
    std::string text;
    auto file = std::make_unique<Json>();
    if (read.size() < kMaxFilesReadAhead && read.insert(path).second &&
        AssetStore::ReadText(path, text, nullptr) && ParseJson(text, *file, nullptr)) {
      todo.push_back(file.get());
      files.push_back(std::move(file));
    }
  }
  std::atomic<std::size_t> next{0};
  auto work = [&jobs, &next] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      Made made;
      made.asset = jobs[i].load(jobs[i].full, jobs[i].path, nullptr, &made.error);
      jobs[i].made.set_value(std::move(made));
    }
  };
  // The main thread goes on meanwhile: leave it a core.
  const std::size_t helpers =
      std::min<std::size_t>(jobs.size(), std::max(2u, std::thread::hardware_concurrency()) - 2);
  std::vector<std::thread> pool;
  for (std::size_t i = 0; i + 1 < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace
#endif

void AssetStore::LoadAheadNamedIn(std::shared_ptr<const Json> content) {
#ifdef PAIRS_LOADS_AHEAD
  Store& s = S();
  if (s.aheadTypes.empty()) return;
  std::map<std::type_index, Loader> loaders;
  for (const auto& [ext, type] : s.aheadTypes) {
    if (auto l = s.loaders.find(type); l != s.loaders.end()) loaders.emplace(type, l->second);
  }
  // The walk sees only what is loaded now: the cache is the main thread's.
  std::set<std::string> loaded;
  for (const auto& [key, asset] : s.cache) loaded.insert(key);
  // Even reading the files the content names takes a while: all of it happens on a thread.
  s.walkers.push_back(std::async(std::launch::async, WalkAndLoad, std::move(content), s.aheadTypes,
                                 std::move(loaders), std::move(loaded)));
#else
  (void)content;
#endif
}

void AssetStore::WaitForLoadsAhead() {
#ifdef PAIRS_LOADS_AHEAD
  for (const std::future<void>& walk : S().walkers) walk.wait();
#endif
}

void AssetStore::DropLoadedAhead() {
  Store& s = S();
#ifdef PAIRS_LOADS_AHEAD
  // Each future waits for its walk or load as it goes.
  s.walkers.clear();
#endif
  std::map<std::string, AheadLoad> dropped;
  {
    std::lock_guard<std::mutex> lock(s.aheadMutex);
    dropped.swap(s.ahead);
  }
}

std::shared_ptr<void> AssetStore::LoadUntyped(std::string_view resourcePath, std::type_index type,
                                              std::string* error, const Json* options) {
  Store& s = S();
  std::string key = KeyOf(type, resourcePath);
  if (options) key += "|" + options->dump();
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  std::string full = FullPath(resourcePath);
  if (full.empty()) {
    if (error) *error = "unsafe resource path";
    return nullptr;
  }
  if (s.loading.count(key)) {
    if (error) *error = "the asset refers to itself";
    return nullptr;
  }
  s.loading.insert(key);
  std::shared_ptr<void> asset;
  std::string path(resourcePath);
  std::optional<AheadLoad> ahead;
  if (!options) {
    std::lock_guard<std::mutex> lock(s.aheadMutex);
    if (auto a = s.ahead.find(key); a != s.ahead.end()) {
      ahead = std::move(a->second);
      s.ahead.erase(a);
    }
  }
  if (ahead) {
    Made made = ahead->get();
    asset = std::move(made.asset);
    if (!asset && error) *error = made.error;
  } else if (auto l = s.loaders.find(type); l != s.loaders.end()) {
    asset = l->second(full, path, options, error);
  } else if (const TypeInfo* info = TypeRegistry::Find(type);
             info && info->kind == TypeInfo::Kind::Asset) {
    asset = LoadConfigAsset(*info, path, error);
    if (asset && info->asAsset) {
      Asset* a = info->asAsset(asset.get());
      a->name_ = AssetNameFromPath(path);
      a->path_ = path;
      a->OnAfterLoad();
    }
  } else if (error) {
    *error = "no loader for assets of type " + codec::DemangledName(type);
  }
  s.loading.erase(key);
  if (asset) {
    s.cache[key] = asset;
    s.order.emplace_back(type, asset);
  }
  return asset;
}

std::vector<std::shared_ptr<void>> AssetStore::LoadedOfType(std::type_index type) {
  std::vector<std::shared_ptr<void>> out;
  for (auto& [t, a] : S().order)
    if (t == type) out.push_back(a);
  return out;
}

void AssetStore::Clear() {
  DropLoadedAhead();
  S().cache.clear();
  S().order.clear();
}

// Object templates are part of the core: register their loader before any use.
namespace {
const bool kPrefabLoader = [] {
  AssetStore::RegisterLoader<Prefab>([](const std::string&, const std::string& path, const Json*,
                                        std::string* error) -> std::shared_ptr<void> {
    std::string text;
    if (!AssetStore::ReadText(path, text, error)) return nullptr;
    auto j = std::make_unique<Json>();
    if (std::string why; !ParseJson(text, *j, &why)) {
      if (error) *error = "not JSON: " + why;
      return nullptr;
    }
    if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array() ||
        (*j)["objects"].size() != 1) {
      if (error) *error = "an object template is a JSON object with \"objects\": [one root object]";
      return nullptr;
    }
    return std::make_shared<Prefab>(path, std::move(j));
  });
  return true;
}();
}  // namespace

}  // namespace engine
