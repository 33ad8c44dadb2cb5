// Pixel operations that make a new texture from an existing one: scaling to a new size
// (nearest or bilinear) and placing it on a larger or smaller transparent canvas.
#pragma once

#include <memory>

#include "engine/draw/Texture.h"

class TextureUtils final {
 public:
  // A new targetWidth x targetHeight texture with the source resampled into it. Target pixel
  // (x, y) takes the source at u = x / targetWidth, v = y / targetHeight: bilinear at those
  // normalised coordinates, or nearest, the source pixel (floor(W / w * x), floor(H / h * y)).
  // There is no half-pixel offset, so the top row samples at v = (h - 1) / h, never at 1.
  // A size of 0 or less gives an empty texture.
  static std::shared_ptr<engine::Texture> ScaleTexture(const engine::Texture& srcTex,
                                                       int targetWidth, int targetHeight,
                                                       bool bilinear);

  // The source centred on a new canvas: offsets floor((target - source) * 0.5) on each axis, so
  // an odd difference leaves the extra column on the right and the extra row at the top.
  static std::shared_ptr<engine::Texture> ResizeCanvas(const engine::Texture& srcTex,
                                                       int targetWidth, int targetHeight);
  // A new targetWidth x targetHeight texture of transparent white (255, 255, 255, 0) with the
  // source copied as it is (no blending) so that its bottom-left pixel lands at
  // (srcOffsetX, srcOffsetY). What falls outside the canvas is cropped.
  static std::shared_ptr<engine::Texture> ResizeCanvas(const engine::Texture& srcTex,
                                                       int targetWidth, int targetHeight,
                                                       int srcOffsetX, int srcOffsetY);
};
