// Textures with CPU-side pixels (8-bit RGBA, bottom row first), PNG reading and writing, and
// sprites: a region of a texture with a pivot and a pixels-per-unit scale. A texture read from a
// picture file lets its decoded pixels go once the renderer has them, and decodes the file again
// when they are asked for later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/draw/Rect.h"

namespace engine {

// One pixel, 8 bits per channel, straight (not premultiplied) alpha.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color32&) const = default;
};

// Each channel clamped to 0..1, times 255, rounded to the nearest integer.
Color32 ToColor32(Color c);
// Each channel divided by 255.
Color ToColor(Color32 c);

// A picture held in memory. Pixel (x, y) is at index x + width * y, and y = 0 is the BOTTOM row,
// the order in which GL reads texture rows, so pixels go to the GPU without flipping.
//
// Changing pixels does not reach the screen by itself: call Apply() afterwards, which marks the
// texture for (re)upload at the next frame that draws it.
//
// Every texture has a unique id for the renderer's caches, so textures are neither copied nor
// moved; share them through std::shared_ptr.
//
// Pixels are always there to read: a texture that released them after its upload (see
// PixelsUploaded) decodes its file again on the first read. Writing pixels makes them the
// texture's own from then on, kept like those of a texture made in code.
class Texture final {
 public:
  Texture() : Texture(0, 0) {}
  // Transparent black pixels. Negative sizes count as 0.
  Texture(int width, int height);
  // `pixels` must hold width * height values; otherwise the texture stays transparent black.
  Texture(int width, int height, std::vector<Color32> pixels);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::uint64_t id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  const std::vector<Color32>& GetPixels() const;
  // Replaces every pixel; false (and nothing changes) unless pixels.size() == width * height.
  bool SetPixels(std::vector<Color32> pixels);
  // Direct access for writers that fill many pixels; call Apply() when done.
  Color32* data();

  // The pixel at (x, y), coordinates clamped to the texture; transparent black for an empty one.
  Color32 GetPixel(int x, int y) const;
  // Ignored outside the texture.
  void SetPixel(int x, int y, Color32 c);

  // Bilinear lookup at normalised coordinates, as GL samples a texture with LINEAR filtering and
  // CLAMP_TO_EDGE: texel (i, j) has its centre at u = (i + 0.5) / width, v = (j + 0.5) / height,
  // so the point sampled is (u * width - 0.5, v * height - 0.5) in texel units, weighted between
  // the four nearest texel centres; beyond the outer centres the edge texels repeat. No other
  // offset is applied. u = 0 and u = 1 are the left and right edges, v = 0 the bottom edge.
  Color GetPixelBilinear(float u, float v) const;

  // Marks the pixels as changed, so the renderer uploads them again.
  void Apply() { ++version_; }
  // Increases with every Apply(); the renderer compares it with what it uploaded.
  std::uint64_t version() const { return version_; }

  // Whether the renderer may pack this texture into a shared atlas page (the default). Textures
  // that change often and are large (a font's glyph pages) get a GL texture of their own.
  bool atlasAllowed() const { return atlasAllowed_; }
  void SetAtlasAllowed(bool allowed) { atlasAllowed_ = allowed; }

  // Whether the decoded pixels stay in memory after the upload of a texture read from a file
  // (off for those; textures made in code always keep theirs). Turn it on for a picture read
  // often on the CPU, to spare decoding it again.
  bool readable() const { return readable_; }
  void SetReadable(bool readable) { readable_ = readable; }
  // The renderer tells that the GPU holds the pixels of the current version: a texture that can
  // decode them again from its file lets them go, unless it is readable.
  void PixelsUploaded() const;
  // Whether the decoded pixels are in memory now.
  bool pixelsInMemory() const { return !released_; }

 private:
  friend std::shared_ptr<Texture> ReadTexture(std::vector<unsigned char> bytes, std::string* error);
  // Decodes the file again after the pixels were released.
  void RestorePixels() const;
  // The pixels are about to be written: they become the texture's own.
  void Own();

  std::uint64_t id_;
  int width_ = 0, height_ = 0;
  mutable std::vector<Color32> pixels_;
  mutable bool released_ = false;
  // The picture file the pixels were decoded from, while they are still what it holds.
  std::shared_ptr<const std::vector<unsigned char>> file_;
  std::uint64_t version_ = 1;
  bool atlasAllowed_ = true;
  bool readable_ = false;
};

// The decoded size one picture may have, and all decoded pictures alive at once: a small file
// can claim a huge picture, and every pixel costs four bytes (and as much again on the GPU).
inline constexpr std::size_t kMaxPicturePixels = std::size_t{4096} * 4096;
inline constexpr std::size_t kMaxLivePicturePixels = std::size_t{64} << 20;

// Reads a PNG into a texture with row 0 at the bottom. Null with
// a readable reason in *error (when given) for a missing, unreadable or corrupt file; never
// crashes on bad data. Pictures larger than 16384 pixels on a side or kMaxPicturePixels in all
// are refused from their header, before decoding, as is one that would take the pictures
// read so far (and still alive) past kMaxLivePicturePixels.
std::shared_ptr<Texture> LoadTexture(const std::string& path, std::string* error = nullptr);
std::shared_ptr<Texture> LoadTextureFromMemory(const void* data, std::size_t size,
                                               std::string* error = nullptr);
// The same from a picture file's bytes, which the texture keeps to decode them again.
std::shared_ptr<Texture> ReadTexture(std::vector<unsigned char> bytes,
                                     std::string* error = nullptr);

// Writes the texture as a PNG, top row first as image files expect.
bool SavePng(const Texture& texture, const std::string& path, std::string* error = nullptr);

// A region of a texture drawn as a quad: `rect` in texture pixels (bottom-left origin), the
// pivot as a fraction of the rect (0,0 bottom-left, 1,1 top-right) which becomes the object's
// origin, and how many texture pixels make one world unit.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  // The whole texture as a sprite.
  static Sprite FromTexture(std::shared_ptr<Texture> texture, Vec2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = 100);

  // Size in world units (at scale 1).
  Vec2 worldSize() const;
  // The quad in the object's local space, with the pivot at the origin.
  Rect LocalBounds() const;
  explicit operator bool() const { return texture != nullptr; }
};

}  // namespace engine
