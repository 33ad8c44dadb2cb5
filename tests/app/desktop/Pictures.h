// Measuring screenshots of the desktop program: colour statistics, regions of one kind of colour
// (the card backs), and the temporary folder the pictures go to. Pictures are compared by what
// they show, never pixel for pixel with a stored file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Texture.h"

namespace desktoptest {

// A fresh folder, removed with everything in it when the test ends.
class TempDir final {
 public:
  TempDir() {
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0;; ++i) {
      path_ = base / ("pairs-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      if (std::filesystem::create_directories(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A screenshot read back; rows from the bottom up, as the renderer's pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<engine::Color32> pixels;
  bool empty() const { return pixels.empty(); }
  engine::Color32 At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

inline Picture LoadPicture(const std::string& path, std::string* error = nullptr) {
  Picture p;
  std::shared_ptr<engine::Texture> t = engine::LoadTexture(path, error);
  if (!t) return p;
  p.width = t->width();
  p.height = t->height();
  p.pixels = t->GetPixels();
  return p;
}

// Colours with each channel cut to 16 levels, so that smooth gradients and anti-aliased edges
// do not count as many colours while a real picture still shows dozens.
struct ColourStats {
  int distinct = 0;            // quantised colours in the picture
  double dominantShare = 0;    // share of the pixels that have the most common one
  engine::Color32 dominant{};  // that colour (a pixel of it)
};

inline ColourStats MeasureColours(const Picture& p) {
  std::map<std::uint32_t, std::pair<std::size_t, engine::Color32>> counts;
  for (const engine::Color32& c : p.pixels) {
    std::uint32_t key = (static_cast<std::uint32_t>(c.r >> 4) << 8) |
                        (static_cast<std::uint32_t>(c.g >> 4) << 4) |
                        static_cast<std::uint32_t>(c.b >> 4);
    auto& entry = counts[key];
    ++entry.first;
    entry.second = c;
  }
  ColourStats s;
  s.distinct = static_cast<int>(counts.size());
  std::size_t best = 0;
  for (const auto& [key, entry] : counts) {
    if (entry.first > best) {
      best = entry.first;
      s.dominant = entry.second;
    }
  }
  s.dominantShare = p.pixels.empty() ? 0 : static_cast<double>(best) / p.pixels.size();
  return s;
}

// The coral of the card backs, with the light pattern printed on it, and not the wood of the
// table, the orange of the second player's panel or the skin of the avatars: strong red, green
// a little above blue.
inline bool IsCardBack(engine::Color32 c) {
  return c.r >= 230 && c.r - c.g >= 60 && c.g >= c.b && c.g - c.b <= 40 && c.b >= 60;
}

struct Region {
  int minX = 0, minY = 0, maxX = 0, maxY = 0;  // pixels, inclusive
  int blocks = 0;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
  float centreX() const { return (minX + maxX + 1) * 0.5f; }
  float centreY() const { return (minY + maxY + 1) * 0.5f; }
};

// Connected regions of a kind of colour, found on a grid of blocks (a block counts when at least
// half its pixels match) so that the thin white lines printed on a card do not cut it in two.
// Regions of fewer than minBlocks blocks are dropped as specks.
inline std::vector<Region> FindRegions(const Picture& p,
                                       const std::function<bool(engine::Color32)>& match,
                                       int block = 4, int minBlocks = 20) {
  const int bw = p.width / block, bh = p.height / block;
  std::vector<char> on(static_cast<std::size_t>(bw) * bh, 0);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      int hits = 0;
      for (int y = 0; y < block; ++y)
        for (int x = 0; x < block; ++x) hits += match(p.At(bx * block + x, by * block + y));
      on[static_cast<std::size_t>(by) * bw + bx] = hits * 2 >= block * block;
    }
  }
  std::vector<Region> regions;
  std::vector<int> stack;
  for (int start = 0; start < bw * bh; ++start) {
    if (!on[static_cast<std::size_t>(start)]) continue;
    Region r{p.width, p.height, 0, 0, 0};
    on[static_cast<std::size_t>(start)] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      int bx = i % bw, by = i / bw;
      ++r.blocks;
      r.minX = std::min(r.minX, bx * block);
      r.minY = std::min(r.minY, by * block);
      r.maxX = std::max(r.maxX, bx * block + block - 1);
      r.maxY = std::max(r.maxY, by * block + block - 1);
      const int nx[4] = {bx - 1, bx + 1, bx, bx};
      const int ny[4] = {by, by, by - 1, by + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= bw || ny[k] >= bh) continue;
        int j = ny[k] * bw + nx[k];
        if (!on[static_cast<std::size_t>(j)]) continue;
        on[static_cast<std::size_t>(j)] = 0;
        stack.push_back(j);
      }
    }
    if (r.blocks >= minBlocks) regions.push_back(r);
  }
  return regions;
}

}  // namespace desktoptest
