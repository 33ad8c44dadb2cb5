// Parts of the renderer interface shared by every implementation.
#include "engine/draw/Renderer.h"

namespace engine {

std::shared_ptr<Texture> Renderer::Capture(int widthPx, int heightPx) {
  std::vector<Color32> pixels;
  if (!ReadPixels(0, 0, widthPx, heightPx, pixels)) return nullptr;
  return std::make_shared<Texture>(widthPx, heightPx, std::move(pixels));
}

void NullRenderer::Draw(const DrawList& list, int, int) {
  stats_ = {};
  stats_.items = static_cast<int>(list.size());
}

}  // namespace engine
