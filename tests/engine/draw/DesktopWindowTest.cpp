// The desktop window under SDL's offscreen driver: the remembered size (through the preference
// store), SDL events turned into the engine's input (read back through engine::Input where held
// state matters), screenshots and the desktop GL fallback.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "engine/backend/desktop/DesktopServices.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/backend/desktop/FilePreferenceStore.h"
#include "engine/draw/Font.h"
#include "tests/engine/draw/GlTestWindow.h"
#include "tests/support/SystemFonts.h"
#include "tests/support/TempContent.h"

using namespace engine;
using namespace engine::desktop;
using drawtest::Near;

namespace {

// Builds SDL events by hand, queues them with Push and checks what DesktopWindow makes of them on
// the next poll. Open gives a 200 x 150 window by default, and the expected positions further down
// are worked out from that size. Tests that go through Poll also feed the static Input state, so
// they call Input::Reset to keep held keys and buttons from carrying over; the others read the
// InputFrame alone. One InputFrame is usually reused from poll to poll, so its values have to be
// checked before the next one. The drawing tests render a DrawList and compare pixels read back
// from the window.
std::unique_ptr<DesktopWindow> Open(DesktopWindow::Options o = {}, bool keepSize = false) {
  drawtest::UseOffscreenVideo();
  if (!keepSize) {
    o.width = 200;
    o.height = 150;
  }
  o.vsync = false;
  // Without services the caller has given no preference store, so remembering is off and a size
  // saved earlier cannot replace the one asked for.
  if (!o.services) o.rememberSize = false;
  std::string error;
  auto w = DesktopWindow::Create(o, &error);
  // EXPECT records the failure but lets the function return null, so the caller has to check the
  // result before using it.
  EXPECT_TRUE(w) << "no window: " << error;
  engine::desktop::KeepGlDriverLoaded();
  return w;
}

// Sets an environment variable for the scope and restores it afterwards.
class EnvVar final {
 public:
  // Only the pointer to the name is kept, so the name has to outlive the object, as a string
  // literal does. A null value removes the variable for the scope.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied because getenv's pointer may go stale once the environment changes.
    // An empty optional means the variable was not set, which differs from being set to an empty
    // string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restoring in the destructor also covers a test that returns early from a failed ASSERT.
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

// SDL copies the event into its queue and returns 1; 0 means a filter dropped it and a negative
// value is an error. The ASSERT leaves only this function, so the calling test carries on after a
// failure.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

// The event carries the window's own id, as a real key event does. SDL sends repeats as further
// key-downs with the repeat flag set, so a repeat needs down to be true as well.
SDL_Event SdlKey(DesktopWindow& w, SDL_Keycode key, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = w.windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = key;
  return e;
}

// Positions are SDL's: whole pixels counted from the top-left corner, y down. Passing
// SDL_TOUCH_MOUSEID as which makes the event look like a mouse event that SDL derived from a
// touch.
SDL_Event SdlMouse(DesktopWindow& w, bool down, int x, int y, Uint32 which = 0,
                   Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = w.windowId();
  e.button.which = which;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y running down from the
// top.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Polls the window into `f` and hands the frame to the engine's input, as the main loop does.
const WindowEvents& Poll(DesktopWindow& w, InputFrame& f) {
  // The order matters: PollEvents fills the frame first, and BeginFrame then derives the pressed,
  // held and released states from it.
  const WindowEvents& events = w.PollEvents(f);
  Input::BeginFrame(f);
  return events;
}

// The order of arrival is kept, so comparing the result also checks the order of the events.
std::vector<std::pair<Key, bool>> Keys(const InputFrame& f) {
  std::vector<std::pair<Key, bool>> out;
  for (const InputFrame::KeyEvent& k : f.keys) out.emplace_back(k.key, k.down);
  return out;
}

// Sorting by finger id makes the comparison independent of the order in which the window lists its
// touches.
std::vector<std::pair<int, TouchPhase>> Fingers(const InputFrame& f) {
  std::vector<std::pair<int, TouchPhase>> out;
  for (const Touch& t : f.touches) out.emplace_back(t.fingerId, t.phase);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(DesktopWindow, RemembersItsSizeBetweenRuns) {
  testsupport::TempContent dir;
  const std::string file = dir.dir() + "/pairs/preferences.json";
  DesktopWindow::Options o;
  o.width = 400;
  o.height = 300;
  {
    // One run: the program's services with the user's preference file.
    Services services;
    // The services are declared before the window, so the window is destroyed first and can still
    // reach the store while it closes.
    services.SetPreferences(OpenUserPreferences("pairs", file));
    o.services = &services;
    auto w = Open(o, true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->widthPx(), 400);
    EXPECT_EQ(w->heightPx(), 300);
    // The user drags the window to another size.
    SDL_Event e{};
    // The resize is only announced through an event; the window has to take the new size from
    // data1 and data2 when it polls.
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->windowId();
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 500;
    e.window.data2 = 350;
    Push(e);
    InputFrame f;
    w->PollEvents(f);
  }
  WindowSettings s;
  // A fresh store on the same path reads what is on disk, not what the first run still had in
  // memory.
  ASSERT_TRUE(LoadWindowSettings(FilePreferenceStore(file), s)) << "flushed as the window closed";
  EXPECT_EQ(s.width, 500);
  EXPECT_EQ(s.height, 350);

  Services next;
  next.SetPreferences(OpenUserPreferences("pairs", file));
  o.services = &next;
  // This size differs from both earlier ones, so 500 x 350 below can only have come from the saved
  // settings.
  o.width = 800;
  o.height = 600;
  auto again = Open(o, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->widthPx(), 500);
  EXPECT_EQ(again->heightPx(), 350);
}

TEST(DesktopWindow, KeysAreReportedOnceAndF11StaysInside) {
  Input::Reset();
  auto w = Open();
  ASSERT_TRUE(w);
  // The starting state is read instead of assumed, so the test checks that F11 changes the mode
  // whichever mode the window opens in.
  const bool wasFullscreen = w->fullscreen();
  Push(SdlKey(*w, SDLK_ESCAPE, true));
  Push(SdlKey(*w, SDLK_F11, true));
  Push(SdlKey(*w, SDLK_a, true));  // not a key the game reads
  Push(SdlKey(*w, SDLK_BACKSPACE, true));
  Push(SdlKey(*w, SDLK_BACKSPACE, true, true));
  InputFrame f;
  Poll(*w, f);
  using Events = std::vector<std::pair<Key, bool>>;
  // Five events go in and two come out: F11 is taken by the window, the letter has no engine key,
  // and the repeated Backspace adds nothing to its first press.
  EXPECT_EQ(Keys(f), (Events{{Key::Escape, true}, {Key::Backspace, true}}));
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
  EXPECT_FALSE(Input::GetKeyDown(Key::F11)) << "F11 reached the game";
  EXPECT_NE(w->fullscreen(), wasFullscreen) << "F11 did not toggle fullscreen";

  Push(SdlKey(*w, SDLK_F11, false));
  Push(SdlKey(*w, SDLK_BACKSPACE, true, true));
  Push(SdlKey(*w, SDLK_ESCAPE, false));
  Poll(*w, f);
  // The F11 release is missing here too, so the game sees neither half of that key press.
  EXPECT_EQ(Keys(f), (Events{{Key::Escape, false}})) << "a repeat is not a new press";
  EXPECT_FALSE(Input::GetKeyDown(Key::Backspace));
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  EXPECT_FALSE(Input::GetKey(Key::Escape));

  // With no new events the reused frame must come back empty, while Backspace stays held because
  // its release was never sent.
  Poll(*w, f);
  EXPECT_TRUE(f.keys.empty());
  EXPECT_TRUE(Input::GetKey(Key::Backspace));
  Input::Reset();
}

TEST(DesktopWindow, MouseIsInBottomUpPixelsAndTouchMiceAreIgnored) {
  Input::Reset();
  auto w = Open();
  ASSERT_TRUE(w);
  Push(SdlMouse(*w, true, 10, 20));
  InputFrame f;
  Poll(*w, f);
  ASSERT_EQ(f.buttons.size(), 1u);
  EXPECT_EQ(f.buttons[0].button, 0);
  EXPECT_TRUE(f.buttons[0].down);
  // The position is the centre of the pixel with y flipped: SDL's (10, 20) becomes (10.5, 150 -
  // 20.5) = (10.5, 129.5).
  EXPECT_FLOAT_EQ(f.buttons[0].position.x, 10.5f);
  EXPECT_FLOAT_EQ(f.buttons[0].position.y, 150 - 20.5f);
  EXPECT_EQ(f.pointerPosition, f.buttons[0].position);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));

  // A press counts as down for one frame only; after that the button is merely held.
  Poll(*w, f);
  EXPECT_TRUE(f.buttons.empty());
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));

  Push(SdlMouse(*w, false, 30, 40));
  Push(SdlMouse(*w, true, 90, 90, SDL_TOUCH_MOUSEID));  // a touch dressed as a mouse
  Poll(*w, f);
  // Two events were queued but only the real mouse's release arrives. The ignored one must not
  // show up as a touch either.
  ASSERT_EQ(f.buttons.size(), 1u);
  EXPECT_FALSE(f.buttons[0].down);
  EXPECT_TRUE(f.touches.empty());
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The pointer stays at the release, 30 + 0.5, so the ignored event at 90 did not move it.
  EXPECT_FLOAT_EQ(f.pointerPosition.x, 30.5f);
  Input::Reset();
}

// Presses and releases that come between two frames keep their order and their own positions,
// so a quick click is a click and a quick re-press ends held.
TEST(DesktopWindow, ButtonEventsWithinOneFrameKeepTheirOrder) {
  struct Event {
    Uint8 sdlButton;
    bool down;
    int x, y;
  };
  // The events in before are polled in a frame of their own, so a case can start with a button
  // already held. heldAfter is the state once all the events of the second frame are applied.
  struct Case {
    const char* name;
    std::vector<Event> before;  // in an earlier frame
    std::vector<Event> events;
    int button;
    bool heldAfter;
  } cases[] = {
      {"quick click",
       {},
       {{SDL_BUTTON_LEFT, true, 10, 20}, {SDL_BUTTON_LEFT, false, 12, 24}},
       0,
       false},
      {"release and press again",
       {{SDL_BUTTON_LEFT, true, 1, 1}},
       {{SDL_BUTTON_LEFT, false, 40, 50}, {SDL_BUTTON_LEFT, true, 60, 70}},
       0,
       true},
      {"right button",
       {},
       {{SDL_BUTTON_RIGHT, true, 5, 5}, {SDL_BUTTON_RIGHT, false, 5, 5}},
       1,
       false},
      {"middle button", {}, {{SDL_BUTTON_MIDDLE, true, 5, 5}}, 2, true},
  };
  auto w = Open();
  ASSERT_TRUE(w);
  // All cases share one window, so each has to leave its buttons released for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input::Reset();
    InputFrame f;
    for (const Event& e : c.before) Push(SdlMouse(*w, e.down, e.x, e.y, 0, e.sdlButton));
    Poll(*w, f);
    // If this extra button got through, the frame would hold one event more than the case lists
    // and the size check would fail.
    Push(SdlMouse(*w, true, 3, 3, 0, SDL_BUTTON_X1));  // not a button the game reads
    for (const Event& e : c.events) Push(SdlMouse(*w, e.down, e.x, e.y, 0, e.sdlButton));
    Poll(*w, f);
    // This has to be an ASSERT, because the loop below indexes both lists up to the same count.
    ASSERT_EQ(f.buttons.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      // SDL numbers left, middle and right 1, 2 and 3, while the engine uses 0 for left, 1 for
      // right and 2 for middle.
      EXPECT_EQ(f.buttons[i].button, c.button);
      EXPECT_EQ(f.buttons[i].down, c.events[i].down) << i;
      EXPECT_FLOAT_EQ(f.buttons[i].position.x, c.events[i].x + 0.5f) << i;
      // For the quick click the press at y 20 gives 129.5 and the release at y 24 gives 125.5, so
      // each event keeps its own place.
      EXPECT_FLOAT_EQ(f.buttons[i].position.y, 150 - (c.events[i].y + 0.5f)) << i;
    }
    EXPECT_EQ(Input::GetMouseButton(c.button), c.heldAfter);
    // Release whatever is still held for the next case.
    Push(SdlMouse(*w, false, 0, 0, 0, SDL_BUTTON_LEFT));
    // The right button needs no release, since its case already ends with one.
    Push(SdlMouse(*w, false, 0, 0, 0, SDL_BUTTON_MIDDLE));
    Poll(*w, f);
  }
  Input::Reset();
}

TEST(DesktopWindow, TouchPhasesAndQuickTaps) {
  auto w = Open();
  ASSERT_TRUE(w);
  // A tap that begins and ends between two frames.
  Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.25f));
  // A finger that stays.
  Push(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.9f));
  InputFrame f;
  w->PollEvents(f);
  // Three events give two touches: the tap shows only its Began in this frame and its end is held
  // back, so the game gets to see the touch at all.
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(f.touches[0].position.x, 100);
  EXPECT_FLOAT_EQ(f.touches[0].position.y, 112.5f);  // 150 * (1 - 0.25)
  EXPECT_EQ(f.touches[1].fingerId, 1);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);

  Push(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.9f));
  w->PollEvents(f);
  ASSERT_EQ(f.touches.size(), 2u);
  // The end of the tap arrives one frame late, although its finger-up was queued before the first
  // poll.
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Moved);
  EXPECT_NEAR(f.touches[1].position.x, 40, 1e-4);

  w->PollEvents(f);
  // The ended tap is gone, so the finger that stays is now at index 0. It is still reported
  // without any new event, at its last position, 0.2 * 200 = 40.
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
  EXPECT_NEAR(f.touches[0].position.x, 40, 1e-4);
  EXPECT_TRUE(f.buttons.empty()) << "touches are not mouse presses";

  Push(Finger(SDL_FINGERUP, 8, 0.2f, 0.9f));
  w->PollEvents(f);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  // A lifted finger is reported as Ended for one frame and then disappears.
  w->PollEvents(f);
  EXPECT_TRUE(f.touches.empty());
}

// SDL's ids are device numbers; the game's finger ids are the lowest free small number, held
// for as long as the touch lasts, even when the device reuses its own id at once.
TEST(DesktopWindow, FingerIdsAreSmallAndReused) {
  using B = TouchPhase;
  // The frames run in order on one window, and each relies on the fingers the earlier ones left
  // down. When device id 3000 lifts and lands within one frame, finger 0 is still in use for its
  // Ended, so the new touch gets 2. Finger 0 is free again only in the frame after.
  struct Frame {
    const char* name;
    std::vector<std::pair<Uint32, SDL_FingerID>> events;
    std::vector<std::pair<int, TouchPhase>> fingers;
  } frames[] = {
      {"two land",
       {{SDL_FINGERDOWN, 1000}, {SDL_FINGERDOWN, 2000}},
       {{0, B::Began}, {1, B::Began}}},
      {"the first lifts", {{SDL_FINGERUP, 1000}}, {{0, B::Ended}, {1, B::Stationary}}},
      {"a new one takes the free id",
       {{SDL_FINGERDOWN, 3000}},
       {{0, B::Began}, {1, B::Stationary}}},
      {"the device reuses its id at once",
       {{SDL_FINGERUP, 3000}, {SDL_FINGERDOWN, 3000}},
       {{0, B::Ended}, {1, B::Stationary}, {2, B::Began}}},
      {"a lost lift starts the touch again",
       {{SDL_FINGERDOWN, 2000}},
       {{1, B::Began}, {2, B::Stationary}}},
      {"the rest lift",
       {{SDL_FINGERUP, 2000}, {SDL_FINGERUP, 3000}},
       {{1, B::Ended}, {2, B::Ended}}},
      {"none left", {}, {}},
  };
  auto w = Open();
  ASSERT_TRUE(w);
  InputFrame f;
  for (const Frame& frame : frames) {
    // Every event has the same position, so a finger that is held shows as Stationary and never as
    // Moved.
    for (const auto& [type, id] : frame.events) Push(Finger(type, id, 0.5f, 0.5f));
    w->PollEvents(f);
    EXPECT_EQ(Fingers(f), frame.fingers) << frame.name;
  }
}

TEST(DesktopWindow, TextArrivesOnlyWhileAskedForAndCloseRequestsQuit) {
  auto w = Open();
  ASSERT_TRUE(w);
  InputFrame f;
  auto typed = [&](const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = w->windowId();
    // SDL's text buffer has a fixed size; snprintf cuts text that is too long and still ends it
    // with a zero.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
  };
  // The lambda returns a copy of the text, so the result does not change when the frame is filled
  // again.
  auto poll = [&] {
    w->PollEvents(f);
    return f.text;
  };
  typed("x");
  EXPECT_EQ(poll(), "");
  w->SetTextInput(true);
  typed("ž");
  typed("luť");
  // Both pieces arrive in one frame and are joined in order. The x typed earlier was dropped, not
  // kept back until text was asked for.
  EXPECT_EQ(poll(), "žluť");
  EXPECT_EQ(poll(), "");
  w->SetTextInput(false);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(w->PollEvents(f).quitRequested);
  // The request lasts for one poll, so the caller has to act on it in that frame.
  EXPECT_FALSE(w->PollEvents(f).quitRequested);
}

TEST(DesktopWindow, ScreenshotIsADecodablePngTopRowFirst) {
  auto w = Open();
  ASSERT_TRUE(w);
  DrawList list;
  // The orthographic size is half the visible height, so 75 shows 150 units on 150 pixels. With
  // the camera at the centre, one unit is one pixel and the origin is the bottom-left corner.
  list.camera.position = {100, 75};
  list.camera.orthographicSize = 75;
  list.AddSolid({0, 75, 200, 75}, Mat4{}, Color(1, 0, 0), 0, 0);  // top half red
  list.AddSolid({0, 0, 200, 75}, Mat4{}, Color(0, 0, 1), 0, 0);   // bottom half blue
  w->Draw(list);
  testsupport::TempContent dir;
  std::string path = dir.dir() + "/shot.png", error;
  // The picture is taken before Present, because the contents of a GL back buffer are undefined
  // after a swap.
  ASSERT_TRUE(w->WriteScreenshot(path, &error)) << error;
  w->Present();

  auto shot = LoadTexture(path, &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width(), 200);
  EXPECT_EQ(shot->height(), 150);
  // Loaded textures count rows from the bottom, so row 149 is the top of the picture and must be
  // red. An upside-down file would swap the two colours.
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
  // Each call opens its own window, draws the same sprite and text, and reads the pixels back
  // before that window closes. A null result means no window opened, and the ASSERTs after the
  // calls catch it.
  auto draw = [&](bool desktop) -> std::shared_ptr<Texture> {
    DesktopWindow::Options o;
    o.forceDesktopGl = desktop;
    auto w = Open(o);
    if (!w) return nullptr;
    EXPECT_EQ(w->isGlEs(), !desktop) << w->glDescription();
    DrawList list;
    list.camera.clearColor = Color(0.1f, 0.2f, 0.3f);
    // One pixel per unit makes the 4 x 4 picture four units wide around the origin. Its alpha of
    // 180 brings blending into the comparison, and the text lies on a higher layer.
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
  // Counting the pixels that differ gives one failure with a total instead of one message per
  // pixel.
  int differing = 0;
  for (std::size_t i = 0; i < es->GetPixels().size(); ++i) {
    if (!Near(es->GetPixels()[i], desktop->GetPixels()[i], 1)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// SDL's offscreen driver asked for by name counts as a display: every drawing test opens its
// window there.
TEST(DesktopWindow, NoDisplayIsToldApartFromOtherFailures) {
  // Create is called directly below, because Open would select the offscreen driver and expects a
  // window. The variable gets its old value back when the test ends.
  EnvVar driver("SDL_VIDEODRIVER", "no-such-driver");
  DesktopWindow::Options o;
  o.rememberSize = false;
  std::string error;
  // It starts as false, so the check below shows that Create set it.
  bool noDisplay = false;
  EXPECT_FALSE(DesktopWindow::Create(o, &error, &noDisplay));
  EXPECT_TRUE(noDisplay);
  EXPECT_FALSE(error.empty());
}
