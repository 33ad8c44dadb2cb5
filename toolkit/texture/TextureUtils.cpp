// Texture scaling and canvas resizing.
#include "toolkit/texture/TextureUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using engine::Color32;
using engine::Texture;

std::shared_ptr<Texture> TextureUtils::ScaleTexture(const Texture& srcTex, int targetWidth,
                                                    int targetHeight, bool bilinear) {
  int tw = std::max(targetWidth, 0), th = std::max(targetHeight, 0);
  auto result = std::make_shared<Texture>(tw, th);
  if (tw > 0 && th > 0) {
    // The ratios are taken in 32-bit floats, as the pixel positions are.
    const float W = static_cast<float>(srcTex.width()), H = static_cast<float>(srcTex.height());
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const float ratioX = W / w, ratioY = H / h;
    const float invW = 1.0f / W, invH = 1.0f / H;
    Color32* out = result->data();
    const std::size_t count = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
    for (std::size_t i = 0; i < count; ++i) {
      // The column as an integer remainder: the same value as a float remainder for every index
      // a float holds exactly, and still right on pictures of more than 2^24 pixels.
      const float x = static_cast<float>(i % static_cast<std::size_t>(tw));
      const float y = static_cast<float>(i / static_cast<std::size_t>(tw));
      if (bilinear) {
        out[i] = engine::ToColor32(srcTex.GetPixelBilinear(invW * ratioX * x, invH * ratioY * y));
      } else {
        out[i] = srcTex.GetPixel(static_cast<int>(std::floor(ratioX * x)),
                                 static_cast<int>(std::floor(ratioY * y)));
      }
    }
  }
  result->Apply();
  return result;
}

std::shared_ptr<Texture> TextureUtils::ResizeCanvas(const Texture& srcTex, int targetWidth,
                                                    int targetHeight) {
  int offsetX = static_cast<int>(std::floor((targetWidth - srcTex.width()) * 0.5));
  int offsetY = static_cast<int>(std::floor((targetHeight - srcTex.height()) * 0.5));
  return ResizeCanvas(srcTex, targetWidth, targetHeight, offsetX, offsetY);
}

std::shared_ptr<Texture> TextureUtils::ResizeCanvas(const Texture& srcTex, int targetWidth,
                                                    int targetHeight, int srcOffsetX,
                                                    int srcOffsetY) {
  int tw = std::max(targetWidth, 0), th = std::max(targetHeight, 0);
  auto result = std::make_shared<Texture>(tw, th);
  Color32* out = result->data();
  const std::size_t count = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
  std::fill(out, out + count, Color32{255, 255, 255, 0});
  // The rows and columns the source covers, clipped to the canvas; 64-bit so that extreme
  // offsets cannot overflow.
  const std::int64_t rowBegin = std::max<std::int64_t>(0, srcOffsetY);
  const std::int64_t rowEnd =
      std::min<std::int64_t>(th, std::int64_t{srcOffsetY} + srcTex.height());
  const std::int64_t colBegin = std::max<std::int64_t>(0, srcOffsetX);
  const std::int64_t colEnd = std::min<std::int64_t>(tw, std::int64_t{srcOffsetX} + srcTex.width());
  const std::vector<Color32>& src = srcTex.GetPixels();
  for (std::int64_t r = rowBegin; r < rowEnd; ++r) {
    for (std::int64_t c = colBegin; c < colEnd; ++c) {
      out[static_cast<std::size_t>(c + r * tw)] =
          src[static_cast<std::size_t>((c - srcOffsetX) + (r - srcOffsetY) * srcTex.width())];
    }
  }
  result->Apply();
  return result;
}
