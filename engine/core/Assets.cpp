// The asset store: safe resource paths, one object per path and type, configuration assets
// read through the type registry, and object templates.
#include "engine/core/Assets.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/File.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct Store {
  std::string root = "content";
  std::map<std::type_index, AssetStore::Loader> loaders;
  std::map<std::string, std::shared_ptr<void>> cache;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> order;
  std::set<std::string> loading;  // guards against assets that refer to themselves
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

std::shared_ptr<void> AssetStore::LoadUntyped(std::string_view resourcePath, std::type_index type,
                                              std::string* error, const Json* options) {
  Store& s = S();
  std::string key = std::string(type.name()) + "|" + std::string(resourcePath);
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
  if (auto l = s.loaders.find(type); l != s.loaders.end()) {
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
