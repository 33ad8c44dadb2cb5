// The size of the screen (window or canvas) in pixels, as the backend last reported it.
#pragma once

namespace engine {

class Screen final {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  // Set by the backend when the window is created or resized.
  static void SetSize(int w, int h) {
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
  }

 private:
  static inline int width_ = 1280;
  static inline int height_ = 720;
};

// What the program runs on; tests and the command line may change it.
enum class Platform { Desktop = 0, Android = 1, IOS = 2, Web = 3, Editor = 4 };

class Application final {
 public:
  static Platform platform() { return platform_; }
  static void SetPlatform(Platform p) { platform_ = p; }
  static bool isMobile() { return platform_ == Platform::Android || platform_ == Platform::IOS; }
  static bool isDevelopmentBuild() { return development_; }
  static void SetDevelopmentBuild(bool d) { development_ = d; }

 private:
  static inline Platform platform_ = Platform::Desktop;
#ifdef NDEBUG
  static inline bool development_ = false;
#else
  static inline bool development_ = true;
#endif
};

}  // namespace engine
