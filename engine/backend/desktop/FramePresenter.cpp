// Finds what the window system tells of its back buffers. SDL opens the GL library itself and
// does not say which of GLX and EGL it chose: the one whose context is current is asked, through
// the library SDL already loaded, so the program links neither.
#include "engine/backend/desktop/FramePresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef __linux__
#include <dlfcn.h>
#endif

#include <cstring>

namespace engine::desktop {

namespace {

constexpr int kGlxBackBufferAge = 0x20F4;  // GLX_BACK_BUFFER_AGE_EXT
constexpr int kEglExtensions = 0x3055;     // EGL_EXTENSIONS
constexpr int kEglDraw = 0x3059;           // EGL_DRAW
constexpr int kEglBufferAge = 0x313D;      // EGL_BUFFER_AGE_EXT

// Whether a space-separated extension list names `name` whole.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[n] == '\0' || p[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

#ifdef __linux__
// A library the process has loaded already, or null; never loads one.
void* Loaded(const char* name) { return dlopen(name, RTLD_NOW | RTLD_NOLOAD); }

template <typename F>
F Symbol(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}
#endif

}  // namespace

FramePresenter FramePresenter::For(SDL_Window* window) {
  FramePresenter p;
#ifdef __linux__
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return p;

  void* glx = Loaded("libGLX.so.0");
  if (glx == nullptr) glx = Loaded("libGL.so.1");
  if (glx != nullptr && info.subsystem == SDL_SYSWM_X11) {
    auto current = Symbol<void* (*)()>(glx, "glXGetCurrentContext");
    auto extensions = Symbol<const char* (*)(void*, int)>(glx, "glXQueryExtensionsString");
    auto procAddress = Symbol<void* (*)(const unsigned char*)>(glx, "glXGetProcAddressARB");
    if (current != nullptr && current() != nullptr && extensions != nullptr) {
      p.display_ = info.info.x11.display;
      p.window_ = info.info.x11.window;
      int screen = 0;
      if (void* x11 = Loaded("libX11.so.6")) {
        if (auto defaultScreen = Symbol<int (*)(void*)>(x11, "XDefaultScreen")) {
          screen = defaultScreen(p.display_);
        }
        dlclose(x11);
      }
      const char* list = extensions(p.display_, screen);
      p.glxQueryDrawable_ = Symbol<GlxQueryDrawable>(glx, "glXQueryDrawable");
      if (HasExtension(list, "GLX_EXT_buffer_age") && p.glxQueryDrawable_ != nullptr) {
        p.mode_ = Mode::SwapWithAge;
      } else if (HasExtension(list, "GLX_MESA_copy_sub_buffer") && procAddress != nullptr) {
        p.glxCopySubBuffer_ = reinterpret_cast<GlxCopySubBuffer>(
            procAddress(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
        if (p.glxCopySubBuffer_ != nullptr) p.mode_ = Mode::CopyBlocks;
      }
      dlclose(glx);
      return p;
    }
  }
  if (glx != nullptr) dlclose(glx);

  if (void* egl = Loaded("libEGL.so.1")) {
    auto current = Symbol<void* (*)()>(egl, "eglGetCurrentContext");
    auto display = Symbol<void* (*)()>(egl, "eglGetCurrentDisplay");
    auto surface = Symbol<void* (*)(int)>(egl, "eglGetCurrentSurface");
    auto query = Symbol<const char* (*)(void*, int)>(egl, "eglQueryString");
    p.eglQuerySurface_ = Symbol<EglQuerySurface>(egl, "eglQuerySurface");
    if (current != nullptr && current() != nullptr && display != nullptr && surface != nullptr &&
        query != nullptr && p.eglQuerySurface_ != nullptr) {
      p.display_ = display();
      p.surface_ = surface(kEglDraw);
      if (p.surface_ != nullptr &&
          HasExtension(query(p.display_, kEglExtensions), "EGL_EXT_buffer_age")) {
        p.mode_ = Mode::SwapWithAge;
      }
    }
    dlclose(egl);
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
      return 1;
    case Mode::SwapWithAge:
      if (surface_ != nullptr) {
        int age = 0;
        return eglQuerySurface_(display_, surface_, kEglBufferAge, &age) ? age : 0;
      } else {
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
  for (const PixelRect& r : damage) {
    glxCopySubBuffer_(display_, window_, r.x, r.y, r.width, r.height);
  }
}

}  // namespace engine::desktop
