// Texture pixels, bilinear lookup, PNG reading and writing through stb, and sprite geometry.
#include "engine/draw/Texture.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/AtomicFile.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"

namespace engine {

// Defined beside the decoder (StbImplementation.cpp), whose state it clears.
void ClearPictureDecoderFailure();

namespace {

std::uint64_t NextTextureId() {
  // Pictures may be decoded ahead on worker threads (AssetStore::LoadAheadNamedIn).
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

std::size_t PixelCount(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::uint8_t ToByte(float v) {
  float c = Clamp01(v) * 255.0f;
  return static_cast<std::uint8_t>(std::lround(c));
}

}  // namespace

Color32 ToColor32(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

Texture::Texture(int width, int height)
    : id_(NextTextureId()), width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.resize(PixelCount(width_, height_));
}

Texture::Texture(int width, int height, std::vector<Color32> pixels)
    : id_(NextTextureId()), width_(std::max(width, 0)), height_(std::max(height, 0)) {
  if (pixels.size() == PixelCount(width_, height_)) {
    pixels_ = std::move(pixels);
  } else {
    pixels_.resize(PixelCount(width_, height_));
  }
}

const std::vector<Color32>& Texture::GetPixels() const {
  RestorePixels();
  return pixels_;
}

Color32* Texture::data() {
  Own();
  return pixels_.data();
}

bool Texture::SetPixels(std::vector<Color32> pixels) {
  if (pixels.size() != PixelCount(width_, height_)) return false;
  pixels_ = std::move(pixels);
  released_ = false;
  file_.reset();
  return true;
}

Color32 Texture::GetPixel(int x, int y) const {
  if (empty()) return {0, 0, 0, 0};
  RestorePixels();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<std::size_t>(x) + static_cast<std::size_t>(width_) * y];
}

void Texture::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Own();
  pixels_[static_cast<std::size_t>(x) + static_cast<std::size_t>(width_) * y] = c;
}

void Texture::PixelsUploaded() const {
  if (!file_ || readable_ || released_) return;
  std::vector<Color32>().swap(pixels_);
  released_ = true;
}

void Texture::Own() {
  RestorePixels();
  file_.reset();
}

Color Texture::GetPixelBilinear(float u, float v) const {
  if (empty()) return Color::Clear();
  // Texel space with texel centres on whole numbers.
  float px = u * static_cast<float>(width_) - 0.5f;
  float py = v * static_cast<float>(height_) - 0.5f;
  if (!std::isfinite(px)) px = 0;
  if (!std::isfinite(py)) py = 0;
  px = std::clamp(px, 0.0f, static_cast<float>(width_ - 1));
  py = std::clamp(py, 0.0f, static_cast<float>(height_ - 1));
  int x0 = static_cast<int>(std::floor(px));
  int y0 = static_cast<int>(std::floor(py));
  float fx = px - static_cast<float>(x0);
  float fy = py - static_cast<float>(y0);
  int x1 = std::min(x0 + 1, width_ - 1);
  int y1 = std::min(y0 + 1, height_ - 1);
  Color32 p00 = GetPixel(x0, y0), p10 = GetPixel(x1, y0);
  Color32 p01 = GetPixel(x0, y1), p11 = GetPixel(x1, y1);
  auto mix = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    float bottom = Lerp(static_cast<float>(a), static_cast<float>(b), fx);
    float top = Lerp(static_cast<float>(c), static_cast<float>(d), fx);
    return Lerp(bottom, top, fy) / 255.0f;
  };
  return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
          mix(p00.b, p10.b, p01.b, p11.b), mix(p00.a, p10.a, p01.a, p11.a)};
}

namespace {

constexpr int kMaxPictureSide = 16384;

// stb gives the top row first; our textures start with the bottom row.
// Rows are appended bottom first into reserved memory: no pass that zeroes the pixels before
// they are written.
std::vector<Color32> FlippedRows(const unsigned char* data, int w, int h) {
  static_assert(sizeof(Color32) == 4, "a decoded pixel is four bytes");
  std::vector<Color32> out;
  out.reserve(PixelCount(w, h));
  const auto* pixels = reinterpret_cast<const Color32*>(data);
  for (int y = h - 1; y >= 0; --y) {
    const Color32* row = pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(y);
    out.insert(out.end(), row, row + w);
  }
  return out;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The decoder's reason for its last failure; it may fail without giving one.
std::string DecoderReason() {
  const char* reason = stbi_failure_reason();
  return reason ? reason : "the decoder gave no reason";
}

// Pixels of the pictures read and alive now, from whichever thread decoded them.
std::atomic<std::size_t> gLivePicturePixels{0};

// Takes `count` pixels of the budget of all live pictures; false, taking none, when it has not
// that many left.
bool ReservePicturePixels(std::size_t count) {
  std::size_t live = gLivePicturePixels.load();
  do {
    if (count > kMaxLivePicturePixels - live) return false;
  } while (!gLivePicturePixels.compare_exchange_weak(live, live + count));
  return true;
}

// Every chunk of a PNG must fit in the bytes that are there. The decoder grows its buffer by a
// chunk's claimed length before it checks, so a few bytes claiming gigabytes would make it ask
// for them; and it copies an empty first data chunk into a buffer it has not made yet.
bool PngChunksFit(const unsigned char* data, std::size_t size) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;  // not a PNG: stb decides
  std::size_t at = 8;
  bool sawData = false;
  while (at + 8 <= size) {
    std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                         (std::size_t{data[at + 2]} << 8) | std::size_t{data[at + 3]};
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
      if (length == 0 && !sawData) return false;
      sawData = sawData || length > 0;
    }
    at += 8 + length + 4;  // length, type, data, checksum
  }
  return true;
}

}  // namespace

static_assert(sizeof(Color32) == 4, "pixels are handed to stb and GL as packed RGBA bytes");

namespace {

// Decodes a picture file, bottom row first. False with the reason when it is not a readable
// picture of a size we take.
// A first read (not a texture decoding its own file again) is also held to the budget of all
// pictures alive.
bool DecodePicture(const std::vector<unsigned char>& file, int& w, int& h,
                   std::vector<Color32>& pixels, std::string* error, bool firstRead) {
  if (file.empty()) {
    SetError(error, "empty picture data");
    return false;
  }
  if (file.size() > static_cast<std::size_t>(0x7fffffff)) {
    SetError(error, "picture data too large");
    return false;
  }
  int channels = 0;
  const stbi_uc* bytes = file.data();
  int len = static_cast<int>(file.size());
  if (!PngChunksFit(bytes, file.size())) {
    SetError(error,
             "a PNG chunk claims more bytes than the file has, or the picture data "
             "starts with an empty chunk");
    return false;
  }
  // The decoder keeps its last reason in process-wide state: clear it, so that a reason given
  // here is this picture's and not an earlier one's.
  ClearPictureDecoderFailure();
  if (!stbi_info_from_memory(bytes, len, &w, &h, &channels)) {
    SetError(error, Format("not a readable picture ({0})", DecoderReason()));
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    SetError(error, Format("picture size {0}x{1} is out of range", w, h));
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (count > kMaxPicturePixels) {
    SetError(error, Format("the picture is {0}x{1} pixels, more than the {2} pixels a picture may "
                           "have (4096x4096)",
                           w, h, kMaxPicturePixels));
    return false;
  }
  if (firstRead && !ReservePicturePixels(count)) {
    SetError(error, Format("the picture ({0}x{1}) would take the pictures loaded together past "
                           "their budget of {2} pixels",
                           w, h, kMaxLivePicturePixels));
    return false;
  }
  unsigned char* decoded = stbi_load_from_memory(bytes, len, &w, &h, &channels, 4);
  if (decoded == nullptr) {
    if (firstRead) gLivePicturePixels -= count;
    SetError(error, Format("cannot decode the picture ({0})", DecoderReason()));
    return false;
  }
  pixels = FlippedRows(decoded, w, h);
  stbi_image_free(decoded);
  return true;
}

}  // namespace

void Texture::RestorePixels() const {
  if (!released_) return;
  released_ = false;
  int w = 0, h = 0;
  std::string why;
  if (!DecodePicture(*file_, w, h, pixels_, &why, false) || w != width_ || h != height_) {
    // The same bytes decoded before; only a failing allocation can make this happen.
    Log::Warning(
        Format("A picture could not be decoded again ({0}); it reads as transparent.", why));
    pixels_.assign(PixelCount(width_, height_), Color32{});
  }
}

std::shared_ptr<Texture> ReadTexture(std::vector<unsigned char> bytes, std::string* error) {
  int w = 0, h = 0;
  std::vector<Color32> pixels;
  if (!DecodePicture(bytes, w, h, pixels, error, true)) return nullptr;
  // The decoder took the picture's pixels of the budget; they go back when the texture does.
  const std::size_t count = pixels.size();
  // Counted while the texture lives (whether its pixels are in memory or only on the GPU), so
  // that pictures freed and read again do not add up.
  std::shared_ptr<Texture> texture(new Texture(w, h, std::move(pixels)), [count](Texture* t) {
    gLivePicturePixels -= count;
    delete t;
  });
  texture->file_ = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
  return texture;
}

std::shared_ptr<Texture> LoadTextureFromMemory(const void* data, std::size_t size,
                                               std::string* error) {
  if (data == nullptr || size == 0) {
    SetError(error, "empty picture data");
    return nullptr;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  return ReadTexture(std::vector<unsigned char>(bytes, bytes + size), error);
}

std::shared_ptr<Texture> LoadTexture(const std::string& path, std::string* error) {
  std::vector<unsigned char> bytes;
  if (std::string why; !ReadFileBytes(path, bytes, &why, kMaxPictureFileBytes)) {
    SetError(error, Format("{0}: {1}", path, why));
    return nullptr;
  }
  std::string reason;
  auto texture = ReadTexture(std::move(bytes), &reason);
  if (!texture) SetError(error, Format("{0}: {1}", path, reason));
  return texture;
}

bool SavePng(const Texture& texture, const std::string& path, std::string* error) {
  if (texture.empty()) {
    SetError(error, Format("cannot write {0}: the picture is empty", path));
    return false;
  }
  // Image files start with the top row, which is the last one in memory.
  int w = texture.width(), h = texture.height();
  std::vector<Color32> flipped(texture.GetPixels().size());
  for (int y = 0; y < h; ++y) {
    std::memcpy(flipped.data() + static_cast<std::size_t>(w) * y,
                texture.GetPixels().data() + static_cast<std::size_t>(w) * (h - 1 - y),
                static_cast<std::size_t>(w) * sizeof(Color32));
  }
  // Encoded in memory and written whole, so a failed write never leaves half a picture.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, flipped.data(), w * 4)) {
    SetError(error, Format("cannot write {0}: the picture cannot be encoded", path));
    return false;
  }
  // A picture anyone may look at, into a folder that must exist (a mistyped one is an error).
  AtomicWriteOptions picture;
  picture.permissions = 0644;
  picture.createFolders = false;
  return WriteFileAtomically(path, png, error, picture);
}

Sprite Sprite::FromTexture(std::shared_ptr<Texture> texture, Vec2 pivot, float pixelsPerUnit) {
  Sprite s;
  if (texture) {
    s.rect =
        Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  }
  s.texture = std::move(texture);
  s.pivot = pivot;
  s.pixelsPerUnit = pixelsPerUnit;
  return s;
}

Vec2 Sprite::worldSize() const {
  // A sprite without a usable scale is drawn one texture pixel per unit rather than not at all.
  float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
  return {rect.width / ppu, rect.height / ppu};
}

Rect Sprite::LocalBounds() const {
  Vec2 size = worldSize();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace engine
