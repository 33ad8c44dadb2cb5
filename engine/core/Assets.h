// Assets loaded by resource path from the content folder: configuration assets (JSON with
// registered fields), object templates, and whatever file types other modules add loaders for
// (textures, sprites, audio clips, fonts). The same path always gives the same object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

using Json = nlohmann::json;

// An asset's name: its file name without folder and extension ("config/game.json" -> "game").
std::string AssetNameFromPath(std::string_view path);
// Reads a JSON asset file: an object whose "type", when given, must be `typeName`. False with the
// reason in *error otherwise.
bool ParseAssetFile(std::string_view text, std::string_view typeName, Json& out,
                    std::string* error);

// Base of configuration asset types (names ending in SO in the system).
class Asset {
 public:
  virtual ~Asset() = default;
  // The file name without folder and extension.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // Called after the fields have been read from the file.
  virtual void OnAfterLoad() {}

 private:
  friend class AssetStore;
  std::string name_;
  std::string path_;
};

// A stored object template: instances are created with World::Instantiate.
class Prefab final {
 public:
  Prefab(std::string path, std::unique_ptr<Json> root);
  ~Prefab();
  const std::string& path() const { return path_; }
  const Json& root() const { return *root_; }

 private:
  std::string path_;
  std::unique_ptr<Json> root_;
};

class AssetStore final {
 public:
  // Builds the asset from a file. `options` is the JSON object of the reference when the
  // content file gave one (for example a sprite's pivot), else null.
  using Loader = std::function<std::shared_ptr<void>(const std::string& fullPath,
                                                     const std::string& resourcePath,
                                                     const Json* options, std::string* error)>;

  static void SetRoot(std::string dir);
  static const std::string& Root();
  // The file behind a resource path, or "" when the path is unsafe (absolute, or leaving the
  // content folder with "..").
  static std::string FullPath(std::string_view resourcePath);
  static bool Exists(std::string_view resourcePath);
  // Reads a whole text file of the content folder (a regular file of at most
  // kMaxContentTextBytes); false with an error text when it cannot.
  static bool ReadText(std::string_view resourcePath, std::string& out, std::string* error);

  template <class T>
  static void RegisterLoader(Loader loader) {
    RegisterLoader(std::type_index(typeid(T)), std::move(loader));
  }
  static void RegisterLoader(std::type_index type, Loader loader);
  // Lets assets of the type whose files end in `extension` (".png") be loaded ahead on worker
  // threads: its loader must then touch nothing but the file and what it makes.
  template <class T>
  static void AllowLoadingAhead(std::string extension) {
    AllowLoadingAhead(std::type_index(typeid(T)), std::move(extension));
  }
  static void AllowLoadingAhead(std::type_index type, std::string extension);
  // Starts loading, on worker threads, each file a string of `content` names (anywhere in it)
  // whose extension a type may be loaded ahead for; a later Load of one takes its result, or
  // waits for it. Files loaded or started already are left alone. (Where there are no threads,
  // as in a browser build without them, nothing starts.)
  static void LoadAheadNamedIn(std::shared_ptr<const Json> content);
  // Waits for what was started ahead and has not been loaded, and forgets it.
  static void DropLoadedAhead();
  // Waits until everything started ahead is loaded (and waiting for Load).
  static void WaitForLoadsAhead();

  // Loads (once) the asset of the given type under the path; null with an error text when it
  // cannot. `optionsKey` tells apart references to one file with different options.
  static std::shared_ptr<void> LoadUntyped(std::string_view resourcePath, std::type_index type,
                                           std::string* error, const Json* options = nullptr);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view resourcePath, std::string* error = nullptr) {
    return std::static_pointer_cast<T>(LoadUntyped(resourcePath, typeid(T), error));
  }
  // Every loaded asset of the type, in load order.
  static std::vector<std::shared_ptr<void>> LoadedOfType(std::type_index type);
  // Forgets every loaded asset (a fresh run; tests).
  static void Clear();
};

}  // namespace engine
