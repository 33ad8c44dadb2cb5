// Asset loaders for textures, sprites and audio clips.
#include "engine/runtime/Loaders.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/draw/Texture.h"

namespace engine {

namespace {
bool ReadFloats(const Json& j, const char* key, float* out, size_t n) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!(*it)[i].is_number()) return false;
    out[i] = (*it)[i].get<float>();
  }
  return true;
}
}  // namespace

void RegisterStandardLoaders() {
  static bool done = false;
  if (done) return;
  done = true;
  AssetStore::RegisterLoader<Texture>(
      [](const std::string& full, const std::string&, const Json*, std::string* error) -> std::shared_ptr<void> {
        return LoadTexture(full, error);
      });
  // A sprite is a PNG (its whole texture), optionally with {"pivot": [x, y], "ppu": n,
  // "rect": [x, y, w, h]} in pixels from the bottom left.
  AssetStore::RegisterLoader<Sprite>([](const std::string&, const std::string& path, const Json* options,
                                        std::string* error) -> std::shared_ptr<void> {
    auto tex = AssetStore::Load<Texture>(path, error);
    if (!tex) return nullptr;
    float pivot[2] = {0.5f, 0.5f}, rect[4] = {0, 0, 0, 0};
    auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(tex));
    if (options) {
      if (ReadFloats(*options, "pivot", pivot, 2)) sprite->pivot = {pivot[0], pivot[1]};
      if (auto it = options->find("ppu"); it != options->end() && it->is_number() && it->get<float>() > 0)
        sprite->pixelsPerUnit = it->get<float>();
      if (ReadFloats(*options, "rect", rect, 4)) sprite->rect = Rect(rect[0], rect[1], rect[2], rect[3]);
    }
    return sprite;
  });
  AssetStore::RegisterLoader<AudioClip>(
      [](const std::string& full, const std::string&, const Json*, std::string* error) -> std::shared_ptr<void> {
        return LoadAudioClip(full, error);
      });
}

}  // namespace engine
