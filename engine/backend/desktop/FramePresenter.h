// How a drawn frame reaches the window, and what the window's back buffer holds when the next
// frame begins: where the platform says, the renderer repaints only what changed since then.
#pragma once

#include <vector>

#include "engine/draw/Renderer.h"

struct SDL_Window;

namespace engine::desktop {

class FramePresenter final {
 public:
  enum class Mode {
    // Buffers are swapped and a back buffer's pixels are unknown: every frame is drawn whole.
    Swap,
    // Buffers are swapped and the platform tells how many frames ago a back buffer was drawn
    // (GLX_EXT_buffer_age, EGL_EXT_buffer_age).
    SwapWithAge,
    // The back buffer is never swapped: the blocks a frame changed are copied to the window
    // (GLX_MESA_copy_sub_buffer, which software rasterisers offer), so it always holds the last
    // frame.
    CopyBlocks,
  };

  // Looks at the GL context current on `window` for the best mode it offers.
  static FramePresenter For(SDL_Window* window);

  Mode mode() const { return mode_; }
  const char* modeName() const;
  // What the back buffer holds now, as GlRenderer::SetTargetAge takes it.
  int BackBufferAge() const;
  // Shows the frame just drawn into a back buffer of this size, which changed `damage` of it;
  // `whole` when the window needs all of it (its picture was lost or it was resized).
  void Present(SDL_Window* window, const std::vector<PixelRect>& damage, bool whole, int widthPx,
               int heightPx) const;

 private:
  using GlxQueryDrawable = void (*)(void* display, unsigned long drawable, int attribute,
                                    unsigned* value);
  using GlxCopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                    int height);
  using EglQuerySurface = unsigned (*)(void* display, void* surface, int attribute, int* value);

  Mode mode_ = Mode::Swap;
  void* display_ = nullptr;   // the X display (GLX) or the EGL display
  unsigned long window_ = 0;  // the X window (GLX)
  void* surface_ = nullptr;   // the window's EGL surface (EGL)
  GlxQueryDrawable glxQueryDrawable_ = nullptr;
  GlxCopySubBuffer glxCopySubBuffer_ = nullptr;
  EglQuerySurface eglQuerySurface_ = nullptr;
};

}  // namespace engine::desktop
