// The renderer over OpenGL ES 2.0, written within the WebGL 1 subset so that the desktop and the
// browser share it. Sprite textures are packed at run time into shared atlas pages, and a frame
// is one vertex buffer upload and one draw call per run of items on the same page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/draw/Renderer.h"

namespace engine {

// Finds a GL entry point of the current context by name (the platform's GetProcAddress).
using GlProcAddress = void* (*)(const char* name);

// Whether a space-separated extension list (of GL, GLX or EGL) names `name` whole; false for a
// null list.
bool ExtensionListNames(const char* list, const char* name);

class GlRenderer final : public Renderer {
 public:
  // Needs the GL context current on this thread. Compiles the shaders as GLSL ES 1.00 and, for
  // a desktop GL 2.1 context that refuses that, as GLSL 1.20. Null with a reason when neither
  // works. With `procAddress`, a context of GL ES 3.0 or later also copies between
  // framebuffers, which draws a fade for less (see copiesBetweenFramebuffers).
  static std::unique_ptr<GlRenderer> Create(std::string* error = nullptr,
                                            GlProcAddress procAddress = nullptr);
  // Deletes the GL objects; the context must still be current.
  ~GlRenderer() override;

  void Draw(const DrawList& list, int widthPx, int heightPx) override;
  // What the target holds when the next Draw begins: 0 when that is unknown (the frame is drawn
  // whole), n when it still shows the frame this renderer drew n frames ago (a back buffer kept
  // by the platform). With n, the next frame repaints only what changed since that frame.
  void SetTargetAge(int age);
  // The blocks of the target the last Draw changed; the whole target when it was drawn whole.
  const std::vector<PixelRect>& lastFrameDamage() const;
  bool ReadPixels(int x, int y, int width, int height, std::vector<Color32>& out) override;
  const RenderStats& lastFrameStats() const override;

  // Side of an atlas page in pixels (2048, or less when the GPU's textures are smaller).
  int atlasPageSize() const;
  // Textures up to this many pixels on either side go into atlas pages; larger ones (a table
  // background) get a GL texture of their own.
  int atlasMaxTextureSide() const;
  // Whether the shaders were built as desktop GLSL 1.20 instead of GLSL ES 1.00.
  bool usesDesktopGlsl() const;
  // Whether a fade over the whole target is blended over a copy of the picture under it (GL ES
  // 3.0's copy between framebuffers) rather than applied in a pass that samples that picture;
  // a multisampled target always takes the pass.
  bool copiesBetweenFramebuffers() const;

 private:
  GlRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
