// Finds what the window system tells of its back buffers. SDL opens the GL library itself and
// does not say which of GLX and EGL it chose: the one whose context is current is asked, through
// the library SDL already loaded (never loading one), so the program links neither.
#include "engine/backend/desktop/FramePresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "engine/backend/desktop/SharedLibrary.h"
#include "engine/draw/GlRenderer.h"

namespace engine::desktop {

namespace {

// Chooses once, from the current GL context, how frames are shown, and keeps the display, drawable
// and function pointers that the choice needs. GLX is tried first and EGL after it, and the plain
// swap mode stays whenever a query or lookup fails. BackBufferAge and Present then rely on what
// was stored: one tells before a frame how old the back buffer's pixels are, the other shows the
// frame once it is drawn. The window's context has to be current when the choice is made.
constexpr int kGlxBackBufferAge = 0x20F4;  // GLX_BACK_BUFFER_AGE_EXT
constexpr int kEglExtensions = 0x3055;     // EGL_EXTENSIONS
constexpr int kEglDraw = 0x3059;           // EGL_DRAW
constexpr int kEglBufferAge = 0x313D;      // EGL_BUFFER_AGE_EXT

}  // namespace

FramePresenter FramePresenter::For(SDL_Window* window) {
  FramePresenter p;
#ifdef __linux__
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the struct, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return p;

  SharedLibrary glx = SharedLibrary::IfLoaded("libGLX.so.0");
  if (!glx.loaded()) glx = SharedLibrary::IfLoaded("libGL.so.1");
  void* (*glxCurrent)() = nullptr;
  const char* (*glxExtensions)(void*, int) = nullptr;
  // A window on X11 may still use EGL; GLX then has no current context, and the search goes on to
  // EGL below.
  if (info.subsystem == SDL_SYSWM_X11 && glx.Find(glxCurrent, "glXGetCurrentContext") &&
      glxCurrent() != nullptr && glx.Find(glxExtensions, "glXQueryExtensionsString")) {
    p.display_ = info.info.x11.display;
    p.window_ = info.info.x11.window;
    int screen = 0;
    int (*defaultScreen)(void*) = nullptr;
    if (SharedLibrary::IfLoaded("libX11.so.6").Find(defaultScreen, "XDefaultScreen")) {
      screen = defaultScreen(p.display_);
    }
    const char* list = glxExtensions(p.display_, screen);
    void* (*procAddress)(const unsigned char*) = nullptr;
    if (ExtensionListNames(list, "GLX_EXT_buffer_age") &&
        glx.Find(p.glxQueryDrawable_, "glXQueryDrawable")) {
      p.mode_ = Mode::SwapWithAge;
    } else if (ExtensionListNames(list, "GLX_MESA_copy_sub_buffer") &&
               glx.Find(procAddress, "glXGetProcAddressARB")) {
      // glXGetProcAddressARB may return a pointer even for a function the driver lacks, so the
      // extension list is asked first.
      p.glxCopySubBuffer_ = reinterpret_cast<GlxCopySubBuffer>(
          procAddress(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
      if (p.glxCopySubBuffer_ != nullptr) p.mode_ = Mode::CopyBlocks;
    }
    // With a GLX context current EGL is not asked, so surface_ stays null, which is how
    // BackBufferAge tells the two apart.
    return p;
  }

  SharedLibrary egl = SharedLibrary::IfLoaded("libEGL.so.1");
  void* (*eglCurrent)() = nullptr;
  void* (*eglDisplay)() = nullptr;
  void* (*eglSurface)(int) = nullptr;
  const char* (*eglQueryString)(void*, int) = nullptr;
  if (egl.Find(eglCurrent, "eglGetCurrentContext") && eglCurrent() != nullptr &&
      egl.Find(eglDisplay, "eglGetCurrentDisplay") &&
      egl.Find(eglSurface, "eglGetCurrentSurface") && egl.Find(eglQueryString, "eglQueryString") &&
      egl.Find(p.eglQuerySurface_, "eglQuerySurface")) {
    p.display_ = eglDisplay();
    p.surface_ = eglSurface(kEglDraw);
    if (p.surface_ != nullptr &&
        ExtensionListNames(eglQueryString(p.display_, kEglExtensions), "EGL_EXT_buffer_age")) {
      p.mode_ = Mode::SwapWithAge;
    }
  }
#else
  (void)window;
#endif
  return p;
}

const char* FramePresenter::modeName() const {
  switch (mode_) {
    case Mode::SwapWithAge:
      return "buffers swapped, their age known";
    case Mode::CopyBlocks:
      return "changed blocks copied from a kept back buffer";
    case Mode::Swap:
      break;
  }
  return "buffers swapped, each frame drawn whole";
}

int FramePresenter::BackBufferAge() const {
  switch (mode_) {
    case Mode::CopyBlocks:
      // Nothing is swapped in this mode, so the buffer still holds the previous frame: age 1.
      return 1;
    case Mode::SwapWithAge:
      if (surface_ != nullptr) {
        int age = 0;
        return eglQuerySurface_(display_, surface_, kEglBufferAge, &age) ? age : 0;
      } else {
        // In the buffer-age extensions 0 stands for unknown contents, and it stays 0 when the
        // query writes nothing.
        unsigned age = 0;
        glxQueryDrawable_(display_, window_, kGlxBackBufferAge, &age);
        return static_cast<int>(age);
      }
    case Mode::Swap:
      break;
  }
  return 0;
}

void FramePresenter::Present(SDL_Window* window, const std::vector<PixelRect>& damage, bool whole,
                             int widthPx, int heightPx) const {
  if (mode_ != Mode::CopyBlocks) {
    SDL_GL_SwapWindow(window);
    return;
  }
  if (whole) {
    glxCopySubBuffer_(display_, window_, 0, 0, widthPx, heightPx);
    return;
  }
  // The copy counts from the lower-left corner of the window and the rectangles are passed on
  // unchanged, so they must be in that space.
  for (const PixelRect& r : damage) {
    glxCopySubBuffer_(display_, window_, r.x, r.y, r.width, r.height);
  }
}

}  // namespace engine::desktop
