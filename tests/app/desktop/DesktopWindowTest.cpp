// The window's main loop run inside the test through SDL's offscreen driver: the cards on the
// game board as drawn, the fader covering the screen after a scene change, a resize to 4:3,
// mouse, touch and keys pushed through SDL's event queue, closing the window, and not drawing
// a screen that does not change.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/SystemSetup.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "flow/Home.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/Game.h"
#include "game/GameConfig.h"
#include "game/GameController.h"
#include "tests/app/desktop/Pictures.h"
#include "tests/app/desktop/WindowInput.h"
#include "tests/support/GameHarness.h"

namespace {

using desktoptest::FindRegions;
using desktoptest::IsCardBack;
using desktoptest::LoadPicture;
using desktoptest::Picture;
using desktoptest::PushClick;
using desktoptest::PushKey;
using desktoptest::PushTouchTap;
using desktoptest::Region;
using desktoptest::TempDir;

// No display and no sound for the tests: SDL's offscreen driver, asked for by name, and OpenAL's
// device that plays into nothing (a run on the real clock opens the sound output).
void UseTestEnvironment() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("ALSOFT_DRIVERS", "null", 1);
}

// The real game in a window: the engine with this build's content pack and the system's types,
// as the program sets it up, with process-wide state fresh for each test.
class DesktopGame final {
 public:
  struct Run {
    std::string scene;
    long maxFrames = 600;  // the run ends here at the latest
    bool fixedStep = true;
    int width = 1280, height = 720;
    bool autoplay = false;
    std::function<void(DesktopFrame&)> hook;
  };

  explicit DesktopGame(std::uint32_t seed = 1) {
    UseTestEnvironment();
    engine_ = testsupport::MakeGameEngine(seed);
  }
  ~DesktopGame() {
    engine_.reset();
    testsupport::ResetSystemState();
  }

  engine::World& world() { return engine_->world(); }

  int Play(const Run& r) {
    world().scenes().Load(r.scene);
    ProgramOptions o;
    o.frames = r.maxFrames;
    o.autoplay = r.autoplay;
    o.players = 1;
    o.table = 0;
    DesktopSettings s;
    s.width = r.width;
    s.height = r.height;
    s.rememberSize = false;
    s.fixedStep = r.fixedStep;
    s.afterStep = r.hook;
    return RunDesktop(*engine_, o, s);
  }

 private:
  std::unique_ptr<engine::Engine> engine_;
};

engine::Vec2 ScreenPointOf(const engine::Transform& t) {
  return engine::Camera::main()->WorldToScreenPoint(t.position());
}

// --- the game board --------------------------------------------------------------------------

class GameBoard : public ::testing::TestWithParam<int> {};

// One card back per card of the table, each where the camera puts that card, all of one size.
TEST_P(GameBoard, ShowsOneCardBackWhereEachCardLies) {
  const int table = GetParam();
  TempDir dir;
  DesktopGame game(5);
  GameController::gameType = GameController::GameType::Multiplayer;
  GameController::tableSetupIndex = table;
  std::vector<engine::Vec2> expected;
  int columns = 0, rows = 0;
  DesktopGame::Run run;
  run.scene = "2 Game";
  run.hook = [&](DesktopFrame& f) {
    // The deal is over after three seconds.
    if (f.frame != 180) return;
    Board* board = game.world().FindFirst<Board>();
    ASSERT_NE(board, nullptr);
    const auto& setup = board->game->gameConfig->tableSetups[static_cast<std::size_t>(table)];
    columns = setup.columns;
    rows = setup.rows;
    for (Card* c : board->cards()) expected.push_back(ScreenPointOf(c->transform()));
    f.screenshotFile = dir.File("board.png");
    f.quit = true;
  };
  ASSERT_EQ(game.Play(run), 0);
  ASSERT_EQ(static_cast<int>(expected.size()), columns * rows);
  Picture p = LoadPicture(dir.File("board.png"));
  ASSERT_FALSE(p.empty());
  std::vector<Region> backs = FindRegions(p, IsCardBack);
  ASSERT_EQ(static_cast<int>(backs.size()), columns * rows);
  int minSide = p.height, maxSide = 0;
  for (const Region& r : backs) {
    minSide = std::min({minSide, r.width(), r.height()});
    maxSide = std::max({maxSide, r.width(), r.height()});
  }
  EXPECT_LT(maxSide, minSide * 1.3) << "card backs of different sizes";
  for (engine::Vec2 c : expected) {
    int near = 0;
    for (const Region& r : backs) {
      if (std::abs(r.centreX() - c.x) < r.width() * 0.2f &&
          std::abs(r.centreY() - c.y) < r.height() * 0.2f) {
        ++near;
      }
    }
    EXPECT_EQ(near, 1) << "no single card back at (" << c.x << ", " << c.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, GameBoard, ::testing::Values(0, 1, 2));

// --- the fader -------------------------------------------------------------------------------

// The first frame of the home menu, right after the start screen is left, is covered by the
// fader: nearly the whole picture is one colour.
TEST(DesktopWindowRun, TheFaderCoversTheScreenRightAfterASceneChange) {
  TempDir dir;
  DesktopGame game;
  bool shot = false;
  DesktopGame::Run run;
  run.scene = "0 Startup";
  run.autoplay = true;  // taps the start screen away after half a second
  run.maxFrames = 60 * 20;
  run.hook = [&](DesktopFrame& f) {
    if (shot || game.world().scenes().activeScene().name != "1 Home") return;
    shot = true;
    f.screenshotFile = dir.File("change.png");
    f.quit = true;
  };
  ASSERT_EQ(game.Play(run), 0);
  ASSERT_TRUE(shot);
  Picture p = LoadPicture(dir.File("change.png"));
  ASSERT_FALSE(p.empty());
  auto stats = desktoptest::MeasureColours(p);
  EXPECT_GT(stats.dominantShare, 0.97);
}

// --- resizing --------------------------------------------------------------------------------

// From 16:9 to 4:3 the game camera shows the same width and more height (orthographic size 5
// becomes 5 x (16/9) / (4/3) = 6.6667), so the cards keep their width on screen relative to the
// window's width and shrink relative to its height.
TEST(DesktopWindowRun, AResizeTo4x3UnzoomsTheGameCamera) {
  TempDir dir;
  DesktopGame game(5);
  GameController::gameType = GameController::GameType::Singleplayer;
  GameController::tableSetupIndex = 1;
  float sizeBefore = 0, sizeAfter = 0;
  int screenWidthAfter = 0;
  DesktopGame::Run run;
  run.scene = "2 Game";
  run.hook = [&](DesktopFrame& f) {
    if (f.frame == 180) {
      sizeBefore = engine::Camera::main()->orthographicSize;
      f.screenshotFile = dir.File("wide.png");
      SDL_SetWindowSize(SDL_GetWindowFromID(f.window.windowId()), 960, 720);
    }
    // The adapter looks again every 15 frames.
    if (f.frame == 180 + 20) {
      sizeAfter = engine::Camera::main()->orthographicSize;
      screenWidthAfter = engine::Screen::width();
      f.screenshotFile = dir.File("narrow.png");
      f.quit = true;
    }
  };
  ASSERT_EQ(game.Play(run), 0);
  EXPECT_NEAR(sizeBefore, 5.0f, 1e-4);
  EXPECT_NEAR(sizeAfter, 5.0f * (16.0f / 9.0f) / (4.0f / 3.0f), 1e-3);
  EXPECT_EQ(screenWidthAfter, 960);

  Picture wide = LoadPicture(dir.File("wide.png")), narrow = LoadPicture(dir.File("narrow.png"));
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(narrow.empty());
  EXPECT_EQ(narrow.width, 960);
  EXPECT_EQ(narrow.height, 720);
  std::vector<Region> a = FindRegions(wide, IsCardBack), b = FindRegions(narrow, IsCardBack);
  ASSERT_EQ(a.size(), 12u);
  ASSERT_EQ(b.size(), 12u);
  auto meanHeight = [](const std::vector<Region>& rs) {
    double sum = 0;
    for (const Region& r : rs) sum += r.height();
    return sum / static_cast<double>(rs.size());
  };
  // Same window height, 5 / 6.6667 of the world per pixel: three quarters of the height.
  EXPECT_NEAR(meanHeight(b) / meanHeight(a), 0.75, 0.05);
}

// --- input through the window ----------------------------------------------------------------

// A mouse click and Escape, each pressed and released between two frames, and a touch tap,
// pushed into SDL's queue as the window system delivers them, reach the home menu; Escape on its
// first group sends the application to the background, which minimises the window.
TEST(DesktopWindowRun, MouseKeysAndTouchReachTheHomeMenu) {
  using State = Home::State;
  using Window = engine::desktop::DesktopWindow;
  DesktopGame game;
  engine::LogCapture log;
  auto escape = [](const Window& w, Home&) {
    PushKey(w, SDLK_ESCAPE, true);
    PushKey(w, SDLK_ESCAPE, false);
  };
  auto click = [](const Window& w, Home& h) {
    PushClick(w, ScreenPointOf(h.buttonPlay->transform()));
  };
  auto touch = [](const Window& w, Home& h) {
    PushTouchTap(w, ScreenPointOf(h.buttonPlay->transform()));
  };
  struct Step {
    State before;  // the menu is in this state, and still, when the input comes
    std::function<void(const Window&, Home&)> input;
  };
  const std::vector<Step> steps = {{State::Main, click},
                                   {State::GameType, escape},
                                   {State::Main, touch},
                                   {State::GameType, escape},
                                   {State::Main, escape}};
  std::size_t done = 0;
  long since = 0;  // the frame of the last input
  DesktopGame::Run run;
  run.scene = "1 Home";
  run.maxFrames = 60 * 30;
  run.hook = [&](DesktopFrame& f) {
    Home* home = game.world().FindFirst<Home>();
    if (!home) return;
    if (done == steps.size()) {
      if (f.frame - since > 10) f.quit = true;
      return;
    }
    const bool still = !home->screenFader->Ongoing() && f.frame - since > 45;
    if (home->state() == steps[done].before && still) {
      steps[done].input(f.window, *home);
      ++done;
      since = f.frame;
    }
  };
  ASSERT_EQ(game.Play(run), 0);
  EXPECT_EQ(done, steps.size()) << "the menu never reached the state before step " << done;
  EXPECT_EQ(log.Count("Application moved to the background."), 1);
}

// Closing the window ends the run at once, with success.
TEST(DesktopWindowRun, ClosingTheWindowEndsTheRun) {
  DesktopGame game;
  long last = 0;
  DesktopGame::Run run;
  run.scene = "1 Home";
  run.maxFrames = 600;
  run.hook = [&](DesktopFrame& f) {
    last = f.frame;
    if (f.frame == 5) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
  };
  EXPECT_EQ(game.Play(run), 0);
  EXPECT_EQ(last, 5);
}

// --- drawing on change -----------------------------------------------------------------------

// Once the home menu stands still the loop steps no frames at all: a frame asked for three
// seconds into the run is the next one after the menu's entrance, and it draws nothing; the window
// system's report that the window was uncovered wakes the loop and draws it once; a click that
// changes the menu is drawn in every frame of the change. Runs on the real clock.
TEST(DesktopWindowRun, AStillScreenSleepsAndIsDrawnOnlyWhenUncoveredOrChanged) {
  DesktopGame game;
  constexpr double kWakeAt = 3.0;
  enum class Stage { Entering, Woken, Exposed, Clicked } stage = Stage::Entering;
  std::vector<double> steppedAt;  // real time of every frame stepped
  long drawnAtWake = -1, drawnAtExposedFrame = -1, drawnAfterExpose = -1;
  // From the click on: the frames in which the menu's buttons were moving, and the frames drawn
  // up to the last of them (a frame is drawn after this hook, so that count is read one hook
  // later). On the real clock a slow machine has fewer of them, but each one must be drawn.
  long changingFrames = 0, drawnWhileChanging = 0;
  bool movedLastFrame = false;
  double clickedAt = 0;
  DesktopGame::Run run;
  run.scene = "1 Home";
  run.fixedStep = false;
  run.maxFrames = 60 * 20;
  run.hook = [&](DesktopFrame& f) {
    const double now = engine::Time::realtimeSinceStartup();
    steppedAt.push_back(now);
    if (f.frame == 1) game.world().RequestFrameAtRealtime(kWakeAt);
    Home* home = game.world().FindFirst<Home>();
    if (!home) return;
    switch (stage) {
      case Stage::Entering:
        if (now < kWakeAt) return;
        stage = Stage::Woken;
        drawnAtWake = f.drawn;
        {
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = SDL_WINDOWEVENT_EXPOSED;
          e.window.windowID = f.window.windowId();
          SDL_PushEvent(&e);
        }
        return;
      case Stage::Woken:
        // The frame of the expose; the next one, asked for here, reads what it drew.
        stage = Stage::Exposed;
        drawnAtExposedFrame = f.drawn;
        game.world().RequestFrameAtRealtime(now + 0.3);
        return;
      case Stage::Exposed:
        stage = Stage::Clicked;
        drawnAfterExpose = f.drawn;
        clickedAt = now;
        PushClick(f.window, ScreenPointOf(home->buttonPlay->transform()));
        game.world().RequestFrameAtRealtime(now + 1.5);
        return;
      case Stage::Clicked:
        break;
    }
    if (movedLastFrame) drawnWhileChanging = f.drawn - drawnAfterExpose;
    bool moving = false;
    for (const auto& set : {home->mainSet, home->gameTypeSet})
      for (const auto& b : set->buttons)
        moving = moving || (b && engine::IsTweening(static_cast<const void*>(&b->transform())));
    if (moving) ++changingFrames;
    movedLastFrame = moving;
    if (now >= clickedAt + 1.5) f.quit = true;
  };
  ASSERT_EQ(game.Play(run), 0);
  ASSERT_EQ(stage, Stage::Clicked) << "the loop never woke for the frame asked for";
  // The entrance is over well within two seconds; from then on nothing is stepped until the
  // frame asked for.
  const long stillFrames = std::count_if(steppedAt.begin(), steppedAt.end(),
                                         [&](double t) { return t > 2.0 && t < kWakeAt; });
  EXPECT_EQ(stillFrames, 0) << "a still screen was stepped again and again";
  EXPECT_EQ(drawnAtExposedFrame, drawnAtWake) << "the frame that only woke was drawn";
  EXPECT_EQ(drawnAfterExpose - drawnAtExposedFrame, 1) << "an uncovered window was not drawn once";
  EXPECT_GE(changingFrames, 1) << "the click did not change the menu";
  EXPECT_GE(drawnWhileChanging, changingFrames) << "a frame of the menu's change was not drawn";
}

}  // namespace
