// Asset loaders for textures, sprites and audio clips.
#include "engine/runtime/detail/Loaders.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Texture.h"

namespace engine {

namespace {
bool ReadFloats(const Json& j, const char* key, float* out, size_t n) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    std::optional<float> f = codec::AsFloat((*it)[i]);
    if (!f) return false;
    out[i] = *f;
  }
  return true;
}
}  // namespace

void RegisterStandardLoaders() {
  static bool done = false;
  if (done) return;
  done = true;
  AssetStore::RegisterLoader<Texture>(
      [](const std::string& full, const std::string&, const Json*,
         std::string* error) -> std::shared_ptr<void> { return LoadTexture(full, error); });
  // Decoding a picture reads its file and makes its texture, nothing else: a scene's pictures
  // are decoded ahead while the frames before its load go on.
  AssetStore::AllowLoadingAhead<Texture>(".png");
  // A sprite is a PNG (its whole texture), optionally with {"pivot": [x, y], "ppu": n,
  // "rect": [x, y, w, h]} in pixels from the bottom left.
  AssetStore::RegisterLoader<Sprite>([](const std::string&, const std::string& path,
                                        const Json* options,
                                        std::string* error) -> std::shared_ptr<void> {
    auto tex = AssetStore::Load<Texture>(path, error);
    if (!tex) return nullptr;
    float pivot[2] = {0.5f, 0.5f}, rect[4] = {0, 0, 0, 0};
    auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(tex));
    if (options) {
      if (ReadFloats(*options, "pivot", pivot, 2)) sprite->pivot = {pivot[0], pivot[1]};
      if (auto it = options->find("ppu"); it != options->end())
        if (std::optional<float> ppu = codec::AsFloat(*it); ppu && *ppu > 0)
          sprite->pixelsPerUnit = *ppu;
      // A region must lie within its picture: outside it, a packed texture page shows its
      // neighbours.
      if (ReadFloats(*options, "rect", rect, 4)) {
        const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
        if (rect[0] >= 0 && rect[1] >= 0 && rect[2] > 0 && rect[3] > 0 && rect[0] + rect[2] <= w &&
            rect[1] + rect[3] <= h) {
          sprite->rect = Rect(rect[0], rect[1], rect[2], rect[3]);
        } else {
          if (error) *error = "the sprite's rect is not within its picture";
          return nullptr;
        }
      }
    }
    return sprite;
  });
  AssetStore::RegisterLoader<AudioClip>(
      [](const std::string& full, const std::string&, const Json*,
         std::string* error) -> std::shared_ptr<void> { return LoadAudioClip(full, error); });
}

}  // namespace engine
