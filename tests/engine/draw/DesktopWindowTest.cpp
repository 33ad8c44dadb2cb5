// The desktop window under SDL's offscreen driver: the remembered size, input translation,
// screenshots and the desktop GL fallback.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/draw/Font.h"
#include "tests/engine/draw/GlTestWindow.h"
#include "tests/support/TempContent.h"

using namespace engine;
using namespace engine::desktop;
using drawtest::Near;

namespace {

std::unique_ptr<DesktopWindow> Open(DesktopWindow::Options o = {}, bool keepSize = false) {
  drawtest::UseOffscreenVideo();
  if (!keepSize) {
    o.width = 200;
    o.height = 150;
  }
  o.vsync = false;
  if (o.settingsPath.empty()) o.rememberSize = false;
  std::string error;
  auto w = DesktopWindow::Create(o, &error);
  EXPECT_TRUE(w) << "no window: " << error;
  engine::desktop::KeepGlDriverLoaded();
  return w;
}

// Sets an environment variable for the scope and restores it afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event SdlKey(DesktopWindow& w, SDL_Keycode key, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = w.windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event SdlMouse(DesktopWindow& w, bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = w.windowId();
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

}  // namespace

TEST(WindowSettings, PathFollowsXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/cfg", "/home/kid", "/cfg/pairs/window.json"},
      {"relative/cfg", "/home/kid", "/home/kid/.config/pairs/window.json"},  // ignored
      {nullptr, "/home/kid", "/home/kid/.config/pairs/window.json"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(DefaultWindowSettingsPath(), c.expected);
  }
}

TEST(WindowSettings, SavedSizeReadsBackAndBadFilesAreIgnored) {
  testsupport::TempContent dir;
  std::string path = dir.dir() + "/deep/er/window.json";  // folders are made
  ASSERT_TRUE(SaveWindowSettings(path, {640, 480, true}));
  WindowSettings s;
  ASSERT_TRUE(LoadWindowSettings(path, s));
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_TRUE(s.fullscreen);

  const char* bad[] = {"",
                       "not json",
                       "[]",
                       R"({"width": 640})",
                       R"({"width": "640", "height": 480})",
                       R"({"width": 2, "height": 480})",
                       R"({"width": -640, "height": 480})",
                       R"({"width": 640.5, "height": 480})",
                       R"({"width": 1e12, "height": 480})"};
  for (const char* text : bad) {
    dir.Write("bad.json", text);
    WindowSettings unchanged{1, 2, false};
    EXPECT_FALSE(LoadWindowSettings(dir.dir() + "/bad.json", unchanged)) << text;
    EXPECT_EQ(unchanged.width, 1) << text;
  }
  EXPECT_FALSE(LoadWindowSettings(dir.dir() + "/missing.json", s));
  EXPECT_FALSE(SaveWindowSettings("", s));
}

TEST(DesktopWindow, RemembersItsSizeBetweenRuns) {
  testsupport::TempContent dir;
  DesktopWindow::Options o;
  o.settingsPath = dir.dir() + "/pairs/window.json";
  o.width = 400;
  o.height = 300;
  {
    auto w = Open(o, true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->widthPx(), 400);
    EXPECT_EQ(w->heightPx(), 300);
    // The user drags the window to another size.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->windowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 500;
    e.window.data2 = 350;
    Push(e);
    w->PollEvents();
  }
  WindowSettings s;
  ASSERT_TRUE(LoadWindowSettings(o.settingsPath, s));
  EXPECT_EQ(s.width, 500);
  EXPECT_EQ(s.height, 350);

  o.width = 800;
  o.height = 600;
  auto again = Open(o, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->widthPx(), 500);
  EXPECT_EQ(again->heightPx(), 350);
}

TEST(DesktopWindow, KeysAreReportedOnceAndF11StaysInside) {
  auto w = Open();
  ASSERT_TRUE(w);
  Push(SdlKey(*w, SDLK_ESCAPE, true));
  Push(SdlKey(*w, SDLK_F11, true));
  Push(SdlKey(*w, SDLK_a, true));  // not a key the game reads
  Push(SdlKey(*w, SDLK_BACKSPACE, true));
  Push(SdlKey(*w, SDLK_BACKSPACE, true, true));
  const InputFrame& f = w->PollEvents();
  ASSERT_EQ(f.keys.size(), 3u);
  EXPECT_TRUE(f.KeyPressed(Key::Escape));
  EXPECT_TRUE(f.KeyHeld(Key::Escape));
  EXPECT_TRUE(f.keys[2].repeat);
  EXPECT_TRUE(f.KeyPressed(Key::Backspace));

  Push(SdlKey(*w, SDLK_BACKSPACE, true, true));
  Push(SdlKey(*w, SDLK_ESCAPE, false));
  w->PollEvents();
  EXPECT_FALSE(f.KeyPressed(Key::Backspace)) << "a repeat is not a new press";
  EXPECT_EQ(f.keys.size(), 2u);
  EXPECT_TRUE(f.KeyReleased(Key::Escape));
  EXPECT_FALSE(f.KeyHeld(Key::Escape));

  w->PollEvents();
  EXPECT_TRUE(f.keys.empty());
  EXPECT_TRUE(f.KeyHeld(Key::Backspace));
}

TEST(DesktopWindow, MouseIsInBottomUpPixelsAndTouchMiceAreIgnored) {
  auto w = Open();
  ASSERT_TRUE(w);
  Push(SdlMouse(*w, true, 10, 20));
  const InputFrame& f = w->PollEvents();
  EXPECT_TRUE(f.ButtonDown(MouseButton::Left));
  EXPECT_TRUE(f.ButtonHeld(MouseButton::Left));
  EXPECT_FLOAT_EQ(f.pointerPosition.x, 10.5f);
  EXPECT_FLOAT_EQ(f.pointerPosition.y, 150 - 20.5f);

  w->PollEvents();
  EXPECT_FALSE(f.ButtonDown(MouseButton::Left));
  EXPECT_TRUE(f.ButtonHeld(MouseButton::Left));

  Push(SdlMouse(*w, false, 30, 40));
  Push(SdlMouse(*w, true, 90, 90, SDL_TOUCH_MOUSEID));  // a touch dressed as a mouse
  w->PollEvents();
  EXPECT_TRUE(f.ButtonUp(MouseButton::Left));
  EXPECT_FALSE(f.ButtonDown(MouseButton::Left));
  EXPECT_FALSE(f.ButtonHeld(MouseButton::Left));
  EXPECT_FLOAT_EQ(f.pointerPosition.x, 30.5f);
}

TEST(DesktopWindow, TouchPhasesAndQuickTaps) {
  auto w = Open();
  ASSERT_TRUE(w);
  // A tap that begins and ends between two frames.
  Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.25f));
  // A finger that stays.
  Push(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.9f));
  const InputFrame& f = w->PollEvents();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].id, 7);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(f.touches[0].position.x, 100);
  EXPECT_FLOAT_EQ(f.touches[0].position.y, 112.5f);  // 150 * (1 - 0.25)
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);

  Push(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.9f));
  w->PollEvents();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Moved);
  EXPECT_NEAR(f.touches[1].delta.x, 20, 1e-4);

  w->PollEvents();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(f.touches[0].delta, Vec2());
  EXPECT_FALSE(f.ButtonDown(MouseButton::Left)) << "touches are not mouse presses";

  Push(Finger(SDL_FINGERUP, 8, 0.2f, 0.9f));
  w->PollEvents();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  w->PollEvents();
  EXPECT_TRUE(f.touches.empty());
}

TEST(DesktopWindow, TextArrivesOnlyWhileAskedForAndCloseRequestsQuit) {
  auto w = Open();
  ASSERT_TRUE(w);
  auto typed = [&](const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = w->windowId();
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
  };
  typed("x");
  EXPECT_EQ(w->PollEvents().text, "");
  w->SetTextInput(true);
  typed("ž");
  typed("luť");
  EXPECT_EQ(w->PollEvents().text, "žluť");
  EXPECT_EQ(w->PollEvents().text, "");
  w->SetTextInput(false);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(w->PollEvents().quitRequested);
  EXPECT_FALSE(w->PollEvents().quitRequested);
}

TEST(DesktopWindow, ScreenshotIsADecodablePngTopRowFirst) {
  auto w = Open();
  ASSERT_TRUE(w);
  DrawList list;
  list.camera.position = {100, 75};
  list.camera.orthographicSize = 75;
  list.AddSolid({0, 75, 200, 75}, Mat4{}, Color(1, 0, 0), 0, 0);  // top half red
  list.AddSolid({0, 0, 200, 75}, Mat4{}, Color(0, 0, 1), 0, 0);   // bottom half blue
  w->Draw(list);
  testsupport::TempContent dir;
  std::string path = dir.dir() + "/shot.png", error;
  ASSERT_TRUE(w->WriteScreenshot(path, &error)) << error;
  w->Present();

  auto shot = LoadTexture(path, &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width(), 200);
  EXPECT_EQ(shot->height(), 150);
  EXPECT_TRUE(Near(shot->GetPixel(100, 149), {255, 0, 0}));
  EXPECT_TRUE(Near(shot->GetPixel(100, 0), {0, 0, 255}));
  EXPECT_EQ(shot->GetPixel(5, 5).a, 255);
  // A path that cannot be written is an error, not a crash.
  EXPECT_FALSE(w->WriteScreenshot(dir.dir() + "/no/such/folder/shot.png", &error));
}

TEST(DesktopWindow, DesktopGlFallbackDrawsTheSamePixels) {
  std::string fontError;
  auto font = Font::Load(kAndikaRegularPath, &fontError);
  ASSERT_TRUE(font) << fontError;
  auto picture = std::make_shared<Texture>(4, 4);
  for (int i = 0; i < 16; ++i)
    picture->SetPixel(i % 4, i / 4, {static_cast<std::uint8_t>(i * 16), 200, 50, 180});
  auto draw = [&](bool desktop) -> std::shared_ptr<Texture> {
    DesktopWindow::Options o;
    o.forceDesktopGl = desktop;
    auto w = Open(o);
    if (!w) return nullptr;
    EXPECT_EQ(w->isGlEs(), !desktop) << w->glDescription();
    DrawList list;
    list.camera.clearColor = Color(0.1f, 0.2f, 0.3f);
    list.AddSprite(Sprite::FromTexture(picture, {0.5f, 0.5f}, 1), Mat4{}, Color::White(), false, 0,
                   0);
    TextDraw t{font, "Dobrý den, kůň!", {}, Mat4{}, Color(1, 1, 0.5f)};
    t.layout.size = 2;
    t.layout.rect = Rect(-8, -5, 16, 4);
    list.AddText(std::move(t), 1, 0);
    w->Draw(list);
    EXPECT_EQ(w->renderer().lastFrameStats().glErrors, 0);
    return w->renderer().Capture(w->widthPx(), w->heightPx());
  };
  auto es = draw(false);
  auto desktop = draw(true);
  ASSERT_TRUE(es);
  ASSERT_TRUE(desktop);
  ASSERT_EQ(es->width(), desktop->width());
  int differing = 0;
  for (std::size_t i = 0; i < es->GetPixels().size(); ++i) {
    if (!Near(es->GetPixels()[i], desktop->GetPixels()[i], 1)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST(DesktopWindow, DisplayAvailability) {
  {
    drawtest::UseOffscreenVideo();
    std::string reason;
    EXPECT_TRUE(DesktopWindow::IsDisplayAvailable(&reason)) << reason;
  }
  EnvVar driver("SDL_VIDEODRIVER", "no-such-driver");
  std::string reason;
  EXPECT_FALSE(DesktopWindow::IsDisplayAvailable(&reason));
  EXPECT_FALSE(reason.empty());
  std::string error;
  DesktopWindow::Options o;
  o.rememberSize = false;
  EXPECT_FALSE(DesktopWindow::Create(o, &error));
  EXPECT_FALSE(error.empty());
}
