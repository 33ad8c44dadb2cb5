// The renderer interface the main loop draws through, and a renderer that draws nothing (for
// runs without a display).
#pragma once

#include <memory>
#include <vector>

#include "engine/draw/DrawList.h"
#include "engine/draw/Texture.h"

namespace engine {

// A block of the target's pixels, from its bottom-left corner.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;

  int area() const { return width * height; }
  bool operator==(const PixelRect&) const = default;
};

// What the last frame cost.
struct RenderStats {
  int items = 0;        // items of the draw list
  int quads = 0;        // quads sent to the GPU (a text run is one per visible letter)
  int drawCalls = 0;    // glDrawElements calls
  int opaqueQuads = 0;  // of those, drawn without blending (full alpha, opaque picture)
  int foldedQuads = 0;  // 1 when the last quad, a fade over the whole target, was applied
                        // while the picture under it was copied to the target
  int hiddenQuads = 0;  // of the frame's quads, those under an opaque one that covers the
                        // whole target: not drawn
  int underlaidQuads =
      0;  // of those, shown by the kept picture of the last frames' same first quads
  // Share of the target's pixels drawn anew: 1 for a frame drawn whole, less when only what
  // changed was repainted over an earlier frame still in the target.
  float repaintedShare = 0;
  int textureUploads = 0;  // textures or atlas slots (re)uploaded this frame
  int atlasPages = 0;      // shared atlas pages alive
  int ownTextures = 0;     // textures with a GL texture of their own (large ones, font pages)
  int glErrors = 0;        // GL errors seen during the frame (0 in a healthy frame; not counted
                           // in the browser build, where each query is a round trip)
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Clears to the camera's colour and draws the items in order, into a viewport of this size.
  virtual void Draw(const DrawList& list, int widthPx, int heightPx) = 0;
  // Reads back a block of what the last Draw produced, rows from the bottom up as in Texture.
  // Call it before the frame is presented (the buffer swap discards the pixels).
  virtual bool ReadPixels(int x, int y, int width, int height, std::vector<Color32>& out) = 0;
  virtual const RenderStats& lastFrameStats() const = 0;

  // The whole viewport as a texture; null when nothing can be read.
  std::shared_ptr<Texture> Capture(int widthPx, int heightPx);
};

// Draws nothing and reads nothing; counts the items it was given.
class NullRenderer final : public Renderer {
 public:
  void Draw(const DrawList& list, int widthPx, int heightPx) override;
  bool ReadPixels(int, int, int, int, std::vector<Color32>&) override { return false; }
  const RenderStats& lastFrameStats() const override { return stats_; }

 private:
  RenderStats stats_;
};

}  // namespace engine
