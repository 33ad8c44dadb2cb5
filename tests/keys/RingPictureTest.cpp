// The focus ring as the window draws it, through SDL's offscreen driver: a key pressed on the
// home menu puts a golden glow around the play button, a mouse move takes it away again, and
// on the game board it goes round the focused card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/Desktop.h"
#include "engine/backend/desktop/DesktopWindow.h"
#include "engine/core/Camera.h"
#include "engine/runtime/Engine.h"
#include "flow/Home.h"
#include "game/Board.h"
#include "tests/app/desktop/Pictures.h"
#include "tests/app/desktop/WindowInput.h"
#include "tests/support/GameHarness.h"

namespace {

using desktoptest::LoadPicture;
using desktoptest::Picture;
using desktoptest::PushKey;
using desktoptest::PushMouseMove;
using desktoptest::TempDir;

// The ring's gold: bright, warm and saturated, as neither the sky, the grass, the wood nor the
// buttons and cards are.
bool Golden(engine::Color32 c) { return c.r > 200 && c.g > 140 && c.b < 120 && c.r > c.b + 110; }

// Whether a golden pixel lies on the way from `from` (pixels, origin bottom left) for `length`
// pixels in direction (dx, dy).
bool GoldenOnTheWay(const Picture& p, engine::Vec2 from, float dx, float dy, float length) {
  for (float d = 0; d <= length; d += 1) {
    const int x = static_cast<int>(from.x + dx * d), y = static_cast<int>(from.y + dy * d);
    if (x >= 0 && y >= 0 && x < p.width && y < p.height && Golden(p.At(x, y))) return true;
  }
  return false;
}

// Of 72 directions from the centre, those with gold between radius r and r + 30.
int GoldenAround(const Picture& p, engine::Vec2 centre, float r) {
  int golden = 0;
  for (int i = 0; i < 72; ++i) {
    const float a = static_cast<float>(i) * 5 * engine::kDegToRad;
    const float dx = std::cos(a), dy = std::sin(a);
    if (GoldenOnTheWay(p, {centre.x + r * dx, centre.y + r * dy}, dx, dy, 30)) ++golden;
  }
  return golden;
}

class RingPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    engine_ = testsupport::MakeGameEngine(5);
  }
  void TearDown() override {
    engine_.reset();
    testsupport::ResetSystemState();
  }
  int Play(const std::string& scene, std::function<void(DesktopFrame&)> hook) {
    engine_->world().scenes().Load(scene);
    ProgramOptions o;
    o.frames = 900;
    DesktopSettings s;
    s.rememberSize = false;
    s.fixedStep = true;
    s.afterStep = std::move(hook);
    return RunDesktop(*engine_, o, s);
  }
  engine::Engine& engine() { return *engine_; }

  TempDir dir;

 private:
  std::unique_ptr<engine::Engine> engine_;
};

TEST_F(RingPictureTest, AKeyPutsAGlowAroundThePlayButtonAndTheMouseTakesItAway) {
  const std::string before = dir.File("before.png"), ring = dir.File("ring.png"),
                    after = dir.File("after.png");
  engine::Vec2 centre;
  float radius = 0;
  long at = 0;
  int step = 0;
  const int code = Play("1 Home", [&](DesktopFrame& f) {
    Home* home = engine().world().FindFirst<Home>();
    if (step == 0 && home && engine().interactive() && f.frame > 90) {
      const engine::FocusTarget* play = nullptr;
      const auto targets = engine::FindFocusTargets(engine().world());
      for (const auto& t : targets)
        if (t.object.get() == home->buttonPlay->object()) play = &t;
      if (!play) return;
      centre = play->screenRect.center();
      radius = play->screenRect.width / 2;
      f.screenshotFile = before;
      PushKey(f.window, SDLK_RIGHT, true);
      PushKey(f.window, SDLK_RIGHT, false);
      step = 1;
      at = f.frame;
    } else if (step == 1 && f.frame == at + 3) {
      f.screenshotFile = ring;
      PushMouseMove(f.window, 20, 20);
      step = 2;
    } else if (step == 2 && f.frame == at + 6) {
      f.screenshotFile = after;
      f.quit = true;
    }
  });
  ASSERT_EQ(code, 0);
  ASSERT_EQ(step, 2) << "the home menu never took input";
  std::string error;
  Picture a = LoadPicture(before, &error), b = LoadPicture(ring, &error),
          c = LoadPicture(after, &error);
  ASSERT_FALSE(a.empty() || b.empty() || c.empty()) << error;
  // Just outside the button's rectangle, all the way round.
  EXPECT_EQ(GoldenAround(a, centre, radius - 10), 0);
  EXPECT_EQ(GoldenAround(b, centre, radius - 10), 72) << "a glow all round the button";
  EXPECT_EQ(GoldenAround(c, centre, radius - 10), 0) << "gone with the mouse";
}

TEST_F(RingPictureTest, OnTheBoardTheRingGoesRoundTheFocusedCard) {
  const std::string shot = dir.File("card.png");
  engine::Rect card;
  int step = 0;
  long at = 0;
  const int code = Play("2 Game", [&](DesktopFrame& f) {
    Board* board = engine().world().FindFirst<Board>();
    if (step == 0 && board && board->ReadyToUncoverACard() && f.frame > 120) {
      PushKey(f.window, SDLK_DOWN, true);
      PushKey(f.window, SDLK_DOWN, false);
      step = 1;
      at = f.frame;
    } else if (step == 1 && f.frame == at + 3) {
      ASSERT_TRUE(engine().focus().shown());
      card = engine().focus().focused().screenRect;
      f.screenshotFile = shot;
      f.quit = true;
      step = 2;
    }
  });
  ASSERT_EQ(code, 0);
  ASSERT_EQ(step, 2);
  std::string error;
  Picture p = LoadPicture(shot, &error);
  ASSERT_FALSE(p.empty()) << error;
  // Gold on all four sides just outside the card, and none in the middle of the card.
  const engine::Vec2 mid = card.center();
  EXPECT_TRUE(GoldenOnTheWay(p, {card.xMin() - 4, mid.y}, -1, 0, 20));
  EXPECT_TRUE(GoldenOnTheWay(p, {card.xMax() + 4, mid.y}, 1, 0, 20));
  EXPECT_TRUE(GoldenOnTheWay(p, {mid.x, card.yMin() - 4}, 0, -1, 20));
  EXPECT_TRUE(GoldenOnTheWay(p, {mid.x, card.yMax() + 4}, 0, 1, 20));
  EXPECT_FALSE(GoldenOnTheWay(p, {card.xMin() + 20, mid.y}, 1, 0, card.width - 40));
}

}  // namespace
