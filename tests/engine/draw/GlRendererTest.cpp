// The GLES2 renderer, drawn offscreen and read back: order, mirror, tint and alpha, Czech text,
// atlas batching and its limits, texture updates.
#include <gtest/gtest.h>

#include <functional>

#include "engine/draw/Font.h"
#include "engine/draw/GlRenderer.h"
#include "tests/engine/draw/GlTestWindow.h"
#include "tests/support/SystemFonts.h"
#include "tests/support/TempContent.h"

using namespace engine;
using drawtest::kHeight;
using drawtest::kWidth;
using drawtest::Near;

namespace {

std::shared_ptr<Texture> Solid(int w, int h, Color32 c) {
  return std::make_shared<Texture>(w, h, std::vector<Color32>(static_cast<std::size_t>(w * h), c));
}

Mat4 Translate(float x, float y) { return Mat4::TRS({x, y, 0}, Quat::Identity(), {1, 1, 1}); }

// A quad covering the world rectangle, with the whole texture.
QuadDraw QuadOver(std::shared_ptr<Texture> t, Rect world, Color tint = Color::White()) {
  QuadDraw q;
  if (t) q.source = Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height()));
  q.texture = std::move(t);
  q.local = world;
  q.color = tint;
  return q;
}

const Color32 kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0},
    kWhite{255, 255, 255};

class GlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = drawtest::SharedWindow(&error);
    ASSERT_NE(window, nullptr) << "no GL context: " << error;
    // The window is shared: a test that repaints over its last frame says so itself.
    window->renderer().SetTargetAge(0);
    // One world unit per pixel, origin at the bottom-left pixel corner.
    list.camera.position = {kWidth / 2.0f, kHeight / 2.0f};
    list.camera.orthographicSize = kHeight / 2.0f;
    list.camera.aspect = 0;
    list.camera.clearColor = Color::Black();
  }

  // Draws the list and reads the whole viewport back.
  const std::vector<Color32>& Render() {
    window->renderer().Draw(list, kWidth, kHeight);
    EXPECT_EQ(window->renderer().lastFrameStats().glErrors, 0);
    EXPECT_TRUE(window->renderer().ReadPixels(0, 0, kWidth, kHeight, pixels));
    return pixels;
  }
  Color32 At(int x, int y) const { return drawtest::Px(pixels, kWidth, x, y); }
  const RenderStats& Stats() const { return window->renderer().lastFrameStats(); }

  engine::desktop::DesktopWindow* window = nullptr;
  DrawList list;
  std::vector<Color32> pixels;
};

}  // namespace

TEST_F(GlRendererTest, LayersThenOrdersThenInsertionDecideWhatIsOnTop) {
  // Red over [20, 60)^2 is added first, blue over [40, 80)^2 second; they overlap at (50, 50).
  struct Case {
    const char* name;
    int redLayer, redOrder, blueLayer, blueOrder;
    bool textured;
    Color32 overlap;
  } cases[] = {
      {"higher layer wins over a higher order", 1, 0, 0, 9, true, kRed},
      {"same layer: higher order", 0, 2, 0, 1, false, kRed},
      {"same layer and order: added later", 0, 0, 0, 0, true, kBlue},
      {"negative layers sort below", -1, 5, 0, -5, false, kBlue},
  };
  for (const Case& c : cases) {
    list.Clear();
    auto red = c.textured ? Solid(4, 4, kRed) : nullptr;
    auto blue = c.textured ? Solid(4, 4, kBlue) : nullptr;
    list.AddQuad(QuadOver(red, {20, 20, 40, 40}, c.textured ? Color::White() : Color(1, 0, 0)),
                 c.redLayer, c.redOrder);
    list.AddQuad(QuadOver(blue, {40, 40, 40, 40}, c.textured ? Color::White() : Color(0, 0, 1)),
                 c.blueLayer, c.blueOrder);
    Render();
    EXPECT_TRUE(Near(At(50, 50), c.overlap)) << c.name;
    EXPECT_TRUE(Near(At(30, 30), kRed)) << c.name;
    EXPECT_TRUE(Near(At(70, 70), kBlue)) << c.name;
    EXPECT_TRUE(Near(At(100, 30), kBlack)) << c.name;
  }
}

TEST_F(GlRendererTest, CameraPositionAndSizePlaceTheWorld) {
  list.camera.position = {0, 0};
  list.camera.orthographicSize = 3;  // 6 units over 120 pixels: 20 pixels per unit
  list.AddSolid({0, 0, 1, 1}, Mat4{}, Color(0, 1, 0), 0, 0);
  Render();
  // World (0, 0) is the centre pixel corner (80, 60); one unit is 20 pixels.
  EXPECT_TRUE(Near(At(81, 61), kGreen));
  EXPECT_TRUE(Near(At(99, 79), kGreen));
  EXPECT_TRUE(Near(At(101, 61), kBlack));
  EXPECT_TRUE(Near(At(79, 61), kBlack));
}

TEST_F(GlRendererTest, MirrorFlipsAboutThePivot) {
  // 8 x 2: left half red, right half green; drawn 40 x 20 units.
  auto t = std::make_shared<Texture>(8, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) t->SetPixel(x, y, x < 4 ? kRed : kGreen);
  }
  struct Case {
    Vec2 pivot;
    bool mirror;
    Color32 at50, at70, at90;
  } cases[] = {
      {{0.5f, 0.5f}, false, kBlack, kRed, kGreen},
      {{0.5f, 0.5f}, true, kBlack, kGreen, kRed},
      {{0.0f, 0.5f}, false, kBlack, kBlack, kRed},  // extends to the right of x = 80
      {{0.0f, 0.5f}, true, kGreen, kRed, kBlack},   // mirrored: to the left of it
  };
  for (const Case& c : cases) {
    list.Clear();
    Sprite s = Sprite::FromTexture(t, c.pivot, 0.2f);
    list.AddSprite(s, Translate(80, 60), Color::White(), c.mirror, 0, 0);
    Render();
    EXPECT_TRUE(Near(At(50, 60), c.at50)) << c.pivot.x << " " << c.mirror;
    EXPECT_TRUE(Near(At(70, 60), c.at70)) << c.pivot.x << " " << c.mirror;
    EXPECT_TRUE(Near(At(90, 60), c.at90)) << c.pivot.x << " " << c.mirror;
  }
}

TEST_F(GlRendererTest, TintAndAlphaBlendOverWhatIsBelow) {
  list.camera.clearColor = Color::White();
  auto white = Solid(4, 4, kWhite);
  auto halfRed = Solid(4, 4, {255, 0, 0, 128});
  list.AddQuad(QuadOver(white, {0, 0, 40, 40}, Color(1, 0, 0)), 0, 0);         // tinted red
  list.AddQuad(QuadOver(white, {40, 0, 40, 40}, Color(0, 0, 1, 0.5f)), 0, 0);  // half blue
  list.AddQuad(QuadOver(halfRed, {80, 0, 40, 40}), 0, 0);                      // half red pixels
  list.AddQuad(QuadOver(nullptr, {80, 40, 40, 20}, Color(0, 0, 0)), 0, 0);     // black...
  list.AddQuad(QuadOver(halfRed, {80, 40, 40, 20}), 0, 0);                     // ...under half red
  list.AddQuad(QuadOver(halfRed, {120, 0, 40, 40}, Color(1, 1, 1, 0)), 0, 0);  // invisible
  list.AddQuad(QuadOver(nullptr, {0, 60, 40, 40}, Color(0.2f, 0.4f, 0.6f)), 0, 0);  // solid
  Render();
  EXPECT_TRUE(Near(At(20, 20), kRed));
  EXPECT_TRUE(Near(At(60, 20), {127, 127, 255}));
  EXPECT_TRUE(Near(At(100, 20), {255, 127, 127}));
  EXPECT_TRUE(Near(At(100, 50), {128, 0, 0}));
  EXPECT_TRUE(Near(At(140, 20), kWhite));
  EXPECT_TRUE(Near(At(20, 80), {51, 102, 153}));
  EXPECT_EQ(Stats().quads, 6);  // the invisible one is skipped
}

TEST_F(GlRendererTest, OnlyFullyOpaqueQuadsSkipBlendingAndLookTheSame) {
  list.camera.clearColor = Color::White();
  auto opaque = Solid(4, 4, kBlue);
  auto holed = Solid(4, 4, kBlue);
  holed->SetPixel(0, 0, {0, 0, 0, 0});
  holed->Apply();
  list.AddQuad(QuadOver(opaque, {0, 0, 40, 40}), 0, 0);                         // opaque
  list.AddQuad(QuadOver(opaque, {10, 10, 20, 20}, Color(1, 0, 0)), 0, 0);       // opaque, over it
  list.AddQuad(QuadOver(opaque, {40, 0, 40, 40}, Color(1, 1, 1, 0.5f)), 0, 0);  // half alpha
  list.AddQuad(QuadOver(holed, {80, 0, 40, 40}), 0, 0);                         // one clear pixel
  list.AddQuad(QuadOver(nullptr, {120, 0, 40, 40}, Color(0, 1, 0)), 0, 0);      // solid colour
  list.AddQuad(QuadOver(nullptr, {120, 40, 40, 40}, Color(0, 1, 0, 0.5f)), 0, 0);  // half solid
  Render();
  EXPECT_EQ(Stats().quads, 6);
  EXPECT_EQ(Stats().opaqueQuads, 3);
  EXPECT_TRUE(Near(At(5, 5), kBlue));
  EXPECT_TRUE(Near(At(20, 20), kBlack)) << "blue tinted red is black, whatever lies below";
  EXPECT_TRUE(Near(At(60, 20), {127, 127, 255}));
  EXPECT_TRUE(Near(At(82, 2), kWhite)) << "the clear pixel still shows what is below";
  EXPECT_TRUE(Near(At(140, 20), kGreen));
  EXPECT_TRUE(Near(At(140, 60), {127, 255, 127}));

  // A picture that loses its full alpha blends again from its next upload.
  opaque->SetPixels(std::vector<Color32>(16, {0, 0, 255, 0}));
  opaque->Apply();
  list.Clear();
  list.camera.clearColor = Color::White();
  list.AddQuad(QuadOver(opaque, {0, 0, 40, 40}), 0, 0);
  Render();
  EXPECT_EQ(Stats().opaqueQuads, 0);
  EXPECT_TRUE(Near(At(20, 20), kWhite));
}

TEST_F(GlRendererTest, FirstQuadsThatStandStillAreKeptAndShowTheSamePixels) {
  auto board = Solid(8, 8, {200, 150, 100});
  auto halfRed = Solid(4, 4, {255, 0, 0, 128});
  auto card = Solid(4, 4, kBlue);
  auto build = [&](float cardX, Color boardTint) {
    list.Clear();
    list.camera.clearColor = Color(0.1f, 0.2f, 0.3f);
    list.AddQuad(QuadOver(board, {10, 10, 140, 100}, boardTint), 0, 0);
    list.AddQuad(QuadOver(halfRed, {20, 20, 60, 60}), 0, 1);
    list.AddQuad(QuadOver(card, {cardX, 30, 20, 20}), 0, 2);
  };
  // What each picture looks like drawn from scratch: after an empty frame nothing is shared.
  auto fresh = [&](float cardX, Color boardTint) {
    list.Clear();
    Render();
    build(cardX, boardTint);
    return Render();
  };
  struct Frame {
    float cardX;
    Color boardTint;
    int underlaid;  // quads shown by the kept picture
  };
  const Frame frames[] = {
      {30, Color::White(), 0},  // first frame: nothing to compare with
      {30, Color::White(), 0},  // all three stood still: drawn and kept
      {30, Color::White(), 3},  // the kept picture alone
      {60, Color::White(), 0},  // the card moved: the two below it are kept
      {90, Color::White(), 2},  // and shown while only the card moves
      {90, Color::White(), 2},  // the card came to rest: drawn over them, kept with them
      {90, Color::White(), 3},
      {90, Color(1, 1, 1, 0.5f), 0},  // the bottom quad changed: nothing is shared
      {90, Color(1, 1, 1, 0.5f), 0},  // kept again
      {90, Color(1, 1, 1, 0.5f), 3},
  };
  std::vector<std::vector<Color32>> expected;
  for (const Frame& f : frames) expected.push_back(fresh(f.cardX, f.boardTint));
  list.Clear();
  Render();
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    build(frames[i].cardX, frames[i].boardTint);
    EXPECT_TRUE(Render() == expected[i]) << "frame " << i;
    EXPECT_EQ(Stats().underlaidQuads, frames[i].underlaid) << "frame " << i;
  }

  // New pixels in a kept picture's texture, or another camera, are drawn anew.
  board->SetPixels(std::vector<Color32>(64, kGreen));
  board->Apply();
  build(90, Color(1, 1, 1, 0.5f));
  Render();
  EXPECT_EQ(Stats().underlaidQuads, 0);
  EXPECT_TRUE(Near(At(140, 100), {12, 153, 38}));
  Render();
  Render();
  EXPECT_EQ(Stats().underlaidQuads, 3);
  list.camera.position.x += 10;
  Render();
  EXPECT_EQ(Stats().underlaidQuads, 0);
  EXPECT_TRUE(Near(At(135, 100), {12, 153, 38}));
}

TEST_F(GlRendererTest, RepaintsWhatChangedOverTheLastFrameWithTheSamePixels) {
  // The test window's buffer is never swapped: it always shows the frame drawn last.
  GlRenderer& renderer = window->renderer();
  auto board = Solid(8, 8, {200, 150, 100});
  auto halfRed = Solid(4, 4, {255, 0, 0, 128});
  auto card = Solid(4, 4, kBlue);
  auto chip = Solid(2, 2, {0, 255, 0, 160});
  struct Frame {
    const char* what;
    float cardX;
    bool chip;  // a quad between the red one and the card
    Color boardTint;
    bool whole;
  };
  const Frame frames[] = {
      {"first frame", 30, false, Color::White(), true},
      {"nothing changed", 30, false, Color::White(), false},
      {"the card moved over the others", 60, false, Color::White(), false},
      {"a quad put in below the card", 60, true, Color::White(), false},
      {"taken out again, the card moved", 90, false, Color::White(), false},
      {"the bottom quad changed: most of the target", 90, false, Color(1, 1, 1, 0.5f), true},
  };
  auto build = [&](const Frame& f) {
    list.Clear();
    list.camera.clearColor = Color(0.1f, 0.2f, 0.3f);
    list.AddQuad(QuadOver(board, {10, 10, 140, 100}, f.boardTint), 0, 0);
    list.AddQuad(QuadOver(halfRed, {20, 20, 60, 60}), 0, 1);
    if (f.chip) list.AddQuad(QuadOver(chip, {50, 40, 30, 30}), 0, 2);
    list.AddQuad(QuadOver(card, {f.cardX, 30, 20, 20}), 0, 3);
  };
  for (const Frame& f : frames) {
    build(f);
    renderer.SetTargetAge(1);
    std::vector<Color32> repainted = Render();
    const float share = Stats().repaintedShare;
    if (f.whole) {
      EXPECT_EQ(share, 1.0f) << f.what;
    } else {
      EXPECT_LT(share, 0.3f) << f.what;
      for (const PixelRect& r : renderer.lastFrameDamage()) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= kWidth && r.y + r.height <= kHeight)
            << f.what;
      }
    }
    renderer.SetTargetAge(0);
    EXPECT_TRUE(Render() == repainted) << f.what;
  }
  renderer.SetTargetAge(1);
  Render();
  EXPECT_EQ(Stats().repaintedShare, 0.0f);
  EXPECT_TRUE(renderer.lastFrameDamage().empty());

  // Drawn whole: a target of unknown age or older than what is remembered, another camera.
  auto wholeAfter = [&](const char* what, int age, const std::function<void()>& change) {
    change();
    renderer.SetTargetAge(age);
    Render();
    EXPECT_EQ(Stats().repaintedShare, 1.0f) << what;
  };
  wholeAfter("unknown age", 0, [] {});
  wholeAfter("older than remembered", 9, [] {});
  wholeAfter("camera moved", 1, [&] { list.camera.position.x += 10; });
  EXPECT_TRUE(Near(At(90, 40), kBlue));
}

TEST_F(GlRendererTest, NewPixelsInATextureRepaintTheQuadsThatSampleIt) {
  // Two-coloured pictures, so that none is drawn as a plain colour: what changes is in the
  // texture, not in the quads.
  auto halves = [](int w, int h, Color32 left, Color32 right) {
    std::vector<Color32> px(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < px.size(); ++i) {
      px[i] = static_cast<int>(i) % w < w / 2 ? left : right;
    }
    return px;
  };
  auto picture = [&](int w, int h, Color32 left, Color32 right, bool atlas) {
    auto t = std::make_shared<Texture>(w, h, halves(w, h, left, right));
    t->SetAtlasAllowed(atlas);
    return t;
  };
  auto board = picture(8, 8, {200, 150, 100}, {100, 150, 200}, false);
  auto card = picture(4, 4, kBlue, kWhite, false);
  auto chip = picture(4, 4, kRed, kGreen, true);
  auto label = picture(4, 4, kBlack, kWhite, true);  // on the chip's atlas page
  list.camera.clearColor = Color(0.1f, 0.2f, 0.3f);
  list.AddQuad(QuadOver(board, {10, 10, 140, 100}), 0, 0);
  list.AddQuad(QuadOver(chip, {20, 20, 30, 30}), 0, 1);
  list.AddQuad(QuadOver(label, {100, 70, 30, 20}), 0, 2);
  list.AddQuad(QuadOver(card, {90, 30, 20, 20}), 0, 3);
  GlRenderer& renderer = window->renderer();
  Render();
  struct Case {
    const char* what;
    std::shared_ptr<Texture> changed;
    bool whole;
  };
  const Case cases[] = {
      {"a texture of its own: its quad", card, false},
      {"a picture in an atlas page: the quads of that page", chip, false},
      {"the board under all of them", board, true},
  };
  for (const Case& c : cases) {
    const int w = c.changed->width(), h = c.changed->height();
    c.changed->SetPixels(halves(w, h, kGreen, kBlack));
    c.changed->Apply();
    renderer.SetTargetAge(1);
    std::vector<Color32> repainted = Render();
    if (c.whole) {
      EXPECT_EQ(Stats().repaintedShare, 1.0f) << c.what;
    } else {
      EXPECT_GT(Stats().repaintedShare, 0.0f) << c.what;
      EXPECT_LT(Stats().repaintedShare, 0.3f) << c.what;
    }
    renderer.SetTargetAge(0);
    EXPECT_TRUE(Render() == repainted) << c.what;
  }
  EXPECT_TRUE(Near(At(92, 40), kGreen));
  EXPECT_TRUE(Near(At(108, 40), kBlack));
}

TEST_F(GlRendererTest, AtlasNeighboursDoNotBleedIntoEachOther) {
  // Small pictures packed side by side, each drawn ten times enlarged: the pixels at a quad's
  // very edge sample next to the picture's border and must still show its own colour.
  const Color32 colours[] = {kRed, kBlue, kGreen, kWhite};
  for (int i = 0; i < 4; ++i) {
    list.AddQuad(
        QuadOver(Solid(4, 4, colours[i]), Rect(static_cast<float>(10 + 36 * i), 40, 30, 30)), 0, 0);
  }
  Render();
  EXPECT_EQ(Stats().drawCalls, 1);
  for (int i = 0; i < 4; ++i) {
    int left = 10 + 36 * i, right = left + 29;
    for (int y : {40, 55, 69}) {
      EXPECT_TRUE(Near(At(left, y), colours[i])) << i << " left edge, y " << y;
      EXPECT_TRUE(Near(At(right, y), colours[i])) << i << " right edge, y " << y;
    }
  }
}

TEST_F(GlRendererTest, TextureChangesShowAfterApply) {
  auto t = Solid(8, 8, kRed);
  list.AddQuad(QuadOver(t, {0, 0, 40, 40}), 0, 0);
  Render();
  EXPECT_TRUE(Near(At(20, 20), kRed));
  EXPECT_EQ(Stats().textureUploads, 1);
  Render();
  EXPECT_EQ(Stats().textureUploads, 0);  // nothing changed, nothing uploaded

  t->SetPixels(std::vector<Color32>(64, kGreen));
  Render();
  EXPECT_TRUE(Near(At(20, 20), kRed)) << "changed pixels wait for Apply()";
  t->Apply();
  Render();
  EXPECT_TRUE(Near(At(20, 20), kGreen));
  EXPECT_EQ(Stats().textureUploads, 1);
}

TEST_F(GlRendererTest, APictureFromAFileLetsItsPixelsGoOnceOnTheGpu) {
  testsupport::TempContent dir;
  std::string path = dir.dir() + "/blue.png", error;
  ASSERT_TRUE(SavePng(*Solid(8, 8, kBlue), path, &error)) << error;
  auto t = LoadTexture(path, &error);
  ASSERT_TRUE(t) << error;
  list.AddQuad(QuadOver(t, {0, 0, 40, 40}), 0, 0);
  Render();
  EXPECT_TRUE(Near(At(20, 20), kBlue));
  EXPECT_FALSE(t->pixelsInMemory());
  // Asked to upload again (a page starting over does the same), it decodes its file again.
  t->Apply();
  Render();
  EXPECT_EQ(Stats().textureUploads, 1);
  EXPECT_TRUE(Near(At(20, 20), kBlue));
  EXPECT_FALSE(t->pixelsInMemory());
}

TEST_F(GlRendererTest, SpriteRectSelectsPartOfTheTexture) {
  auto t = std::make_shared<Texture>(16, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) t->SetPixel(x, y, x < 8 ? kRed : kBlue);
  }
  Sprite right{t, Rect(8, 0, 8, 4), {0, 0}, 0.2f};  // 40 x 20 units
  Sprite left{t, Rect(0, 0, 8, 4), {0, 0}, 0.2f};
  list.AddSprite(right, Translate(10, 10), Color::White(), false, 0, 0);
  list.AddSprite(left, Translate(10, 60), Color::White(), false, 0, 0);
  Render();
  EXPECT_TRUE(Near(At(30, 20), kBlue));
  EXPECT_TRUE(Near(At(30, 70), kRed));
  EXPECT_EQ(Stats().drawCalls, 1);
}

TEST_F(GlRendererTest, RotatedQuadsFollowTheirMatrix) {
  // A quad turned about y (a card halfway through its flip) gets narrower on screen.
  Mat4 half = Mat4::TRS({80, 60, 0}, Quat::Euler(0, 60, 0), {1, 1, 1});
  list.AddSolid({-20, -20, 40, 40}, half, Color(1, 1, 1), 0, 0);
  Render();
  EXPECT_TRUE(Near(At(80 + 8, 60), kWhite));  // cos 60 = 0.5: 20 wide instead of 40
  EXPECT_TRUE(Near(At(80 + 12, 60), kBlack));
  EXPECT_TRUE(Near(At(80 - 8, 60), kWhite));
}

TEST_F(GlRendererTest, AFullScreenOpaqueQuadHidesWhatIsBeforeIt) {
  // Two quads, then a cover over the whole target, then a small quad on top of it.
  struct Case {
    const char* what;
    Color coverColor;
    float coverTurn;  // degrees about z
    float coverWidth;
    int hidden;
  };
  const Case cases[] = {
      {"opaque and upright", Color(0, 1, 0), 0, kWidth, 2},
      {"translucent", Color(0, 1, 0, 0.5f), 0, kWidth, 0},
      {"turned", Color(0, 1, 0), 10, kWidth * 2, 0},
      {"narrower than the target", Color(0, 1, 0), 0, kWidth - 2, 0},
  };
  for (const Case& c : cases) {
    list.Clear();
    list.camera.clearColor = Color::Black();
    list.AddSolid({0, 0, kWidth, kHeight}, Translate(0, 0), Color(1, 0, 0), 0, 0);
    list.AddSolid({10, 10, 20, 20}, Translate(0, 0), Color(0, 0, 1), 0, 1);
    Mat4 cover =
        Mat4::TRS({kWidth / 2.0f, kHeight / 2.0f, 0}, Quat::Euler(0, 0, c.coverTurn), {1, 1, 1});
    list.AddSolid({-c.coverWidth / 2, -kHeight, c.coverWidth, kHeight * 2.0f}, cover, c.coverColor,
                  0, 2);
    list.AddSolid({100, 50, 10, 10}, Translate(0, 0), Color(1, 1, 1), 0, 3);
    Render();
    EXPECT_EQ(Stats().hiddenQuads, c.hidden) << c.what;
    // The pixels are those of every quad drawn in order.
    EXPECT_EQ(At(105, 55), kWhite) << c.what;
    if (c.hidden > 0) {
      EXPECT_EQ(At(15, 15), kGreen) << c.what;
      EXPECT_EQ(At(60, 60), kGreen) << c.what;
    } else if (c.coverColor.a < 1) {
      EXPECT_TRUE(Near(At(15, 15), {0, 128, 128})) << c.what;
    }
  }
}

TEST_F(GlRendererTest, AFadeOverTheWholeTargetIsAppliedWhileWhatIsUnderItIsCopied) {
  // The window's renderer copies the picture under the fade between framebuffers and blends
  // the fade over it; one made without the platform's entry points applies the fade in the
  // copy, as WebGL 1 does.
  ASSERT_TRUE(window->renderer().copiesBetweenFramebuffers()) << "the test window is GL ES 3";
  std::string error;
  std::unique_ptr<GlRenderer> es2 = GlRenderer::Create(&error);
  ASSERT_NE(es2, nullptr) << error;
  ASSERT_FALSE(es2->copiesBetweenFramebuffers());
  auto white = Solid(2, 2, kWhite);  // a one-colour picture, as a fader's sprite is
  struct Frame {
    float cardX;
    float fade;  // the fade's alpha; 0: no fade quad
    bool folded;
  };
  const Frame frames[] = {
      {20, 1, false},     // opaque: it hides the rest
      {20, 0.75f, true},  // a fade over what is under it
      {60, 0.5f, true},   // the card moved under the fade
      {60, 0.25f, true},  // only the fade changed
      {60, 0, false},     // the fade is over
  };
  for (GlRenderer* renderer : {&window->renderer(), es2.get()}) {
    const bool copies = renderer->copiesBetweenFramebuffers();
    auto render = [&] {
      renderer->Draw(list, kWidth, kHeight);
      EXPECT_EQ(renderer->lastFrameStats().glErrors, 0) << copies;
      EXPECT_TRUE(renderer->ReadPixels(0, 0, kWidth, kHeight, pixels));
    };
    renderer->SetTargetAge(0);
    for (const Frame& f : frames) {
      list.Clear();
      list.camera.clearColor = Color::Black();
      list.AddSolid({0, 0, kWidth, kHeight}, Translate(0, 0), Color(1, 0, 0), 0, 0);
      list.AddSolid({f.cardX, 30, 20, 20}, Translate(0, 0), Color(0, 0, 1), 0, 1);
      list.AddQuad(QuadOver(white, {-5, -5, kWidth + 10, kHeight + 10}, Color(0, 0, 0, f.fade)), 1,
                   0);
      render();
      renderer->SetTargetAge(1);
      const RenderStats& stats = renderer->lastFrameStats();
      EXPECT_EQ(stats.foldedQuads, f.folded ? 1 : 0) << copies << " " << f.fade;
      const auto through = static_cast<std::uint8_t>(std::lround(255 * (1 - f.fade)));
      EXPECT_TRUE(Near(At(f.cardX + 10, 40), {0, 0, through})) << copies << " " << f.fade;
      EXPECT_TRUE(Near(At(f.cardX == 20 ? 100 : 30, 40), {through, 0, 0}))
          << copies << " " << f.fade;
      EXPECT_TRUE(Near(At(140, 100), {through, 0, 0})) << copies << " " << f.fade;
    }
    // The last fade's pixels came from the copy: the frame after it is drawn whole, then only
    // what changes is.
    EXPECT_EQ(renderer->lastFrameStats().repaintedShare, 1.0f) << copies;
    render();
    EXPECT_EQ(renderer->lastFrameStats().repaintedShare, 0.0f) << copies;
  }
}

TEST_F(GlRendererTest, CzechTextRendersEveryLetterWithItsMarks) {
  std::string error;
  auto font = Font::Load(kAndikaRegularPath, &error);
  ASSERT_TRUE(font) << error;
  auto draw = [&](const std::string& text, float size) {
    list.Clear();
    TextDraw t;
    t.font = font;
    t.text = text;
    t.layout.size = size;
    t.layout.rect = Rect(4, 4, kWidth - 8, kHeight - 8);
    t.layout.horizontal = HorizontalAlign::Center;
    t.layout.vertical = VerticalAlign::Middle;
    t.color = Color::White();
    list.AddText(std::move(t), 0, 0);
    Render();
    struct Ink {
      int count = 0, top = -1;
    } ink;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (At(x, y).r > 128) {
          ++ink.count;
          ink.top = std::max(ink.top, y);
        }
      }
    }
    return ink;
  };
  // Upright: the widest row of a "T" is its bar, at the top.
  draw("T", 60);
  int inkTop = -1, inkBottom = kHeight, widestRow = -1, widest = 0;
  for (int y = 0; y < kHeight; ++y) {
    int count = 0;
    for (int x = 0; x < kWidth; ++x) count += At(x, y).r > 128 ? 1 : 0;
    if (count > 0) {
      inkTop = std::max(inkTop, y);
      inkBottom = std::min(inkBottom, y);
    }
    if (count > widest) {
      widest = count;
      widestRow = y;
    }
  }
  EXPECT_GT(widestRow, (inkTop + inkBottom) / 2) << "the T is drawn upside down";

  auto sentence = draw("Příliš žluťoučký kůň", 16);
  EXPECT_GT(sentence.count, 300);
  EXPECT_EQ(Stats().drawCalls, 1);  // every letter from one glyph page

  // The marks are drawn: each marked letter reaches higher than its plain letter.
  const char* pairs[][2] = {{"r", "ř"}, {"u", "ů"}, {"Z", "Ž"}, {"e", "é"}, {"t", "ť"}};
  for (const auto& p : pairs) {
    auto plain = draw(p[0], 60);
    auto marked = draw(p[1], 60);
    EXPECT_GT(plain.count, 50) << p[0];
    EXPECT_GT(marked.top, plain.top + 3) << p[1] << " against " << p[0];
    EXPECT_GT(marked.count, plain.count) << p[1];
  }
}

TEST_F(GlRendererTest, TextFollowsItsColourAndMatrixScale) {
  std::string error;
  auto font = Font::Load(kQuicksandBoldPath, &error);
  ASSERT_TRUE(font) << error;
  TextDraw t;
  t.font = font;
  t.text = "8";
  t.layout.size = 5;  // scaled 10x by the matrix: 50 pixels
  t.layout.rect = Rect(-3, -3, 6, 6);
  t.layout.horizontal = HorizontalAlign::Center;
  t.layout.vertical = VerticalAlign::Middle;
  t.matrix = Mat4::TRS({80, 60, 0}, Quat::Identity(), {10, 10, 1});
  t.color = Color(0, 1, 0);
  list.AddText(t, 0, 0);
  Render();
  int minY = kHeight, maxY = -1, solid = 0, partial = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Color32 p = At(x, y);
      if (p.g > 230) ++solid;
      if (p.g > 25 && p.g <= 230) ++partial;
      if (p.g > 128) {
        EXPECT_LT(p.r, 10);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
  }
  // A figure of Quicksand is about 0.7 em high: about 35 pixels at 50 pixels per em.
  EXPECT_GT(maxY - minY, 28);
  EXPECT_LT(maxY - minY, 45);
  // Rasterised at the size it covers on screen, so its edges are sharp: glyphs made for a
  // smaller size and stretched would be mostly blur.
  EXPECT_GT(solid, partial);
}

TEST_F(GlRendererTest, FullTableIsAHandfulOfDrawCalls) {
  auto background = Solid(1920, 1080, {30, 90, 40});  // too large for a page: its own texture
  ASSERT_GT(background->width(), window->renderer().atlasMaxTextureSide());
  auto back = Solid(256, 256, {200, 80, 60});
  std::vector<std::shared_ptr<Texture>> faces;
  for (int i = 0; i < 12; ++i) {
    faces.push_back(
        Solid(256, 256,
              {static_cast<std::uint8_t>(20 * i), 255, static_cast<std::uint8_t>(255 - 20 * i)}));
  }
  list.AddSprite(Sprite::FromTexture(background, {0, 0}, 9), Mat4{}, Color::White(), false, 0, 0);
  // 24 cards of 20 x 20 pixels in a 6 x 4 grid: the first 12 face up, the rest face down.
  for (int i = 0; i < 24; ++i) {
    float x = 10.0f + 25.0f * static_cast<float>(i % 6),
          y = 10.0f + 25.0f * static_cast<float>(i / 6);
    const auto& t = i < 12 ? faces[static_cast<std::size_t>(i)] : back;
    list.AddSprite(Sprite::FromTexture(t, {0, 0}, 12.8f), Translate(x, y), Color::White(), false, 1,
                   0);
  }
  Render();
  EXPECT_EQ(Stats().quads, 25);
  EXPECT_EQ(Stats().drawCalls, 2);  // the background, then every card from one page
  EXPECT_EQ(Stats().textureUploads, 14);
  for (int i = 0; i < 24; ++i) {
    int x = 20 + 25 * (i % 6), y = 20 + 25 * (i / 6);
    Color32 want =
        i < 12 ? faces[static_cast<std::size_t>(i)]->GetPixel(0, 0) : back->GetPixel(0, 0);
    EXPECT_TRUE(Near(At(x, y), want)) << "card " << i;
  }
  EXPECT_TRUE(Near(At(158, 118), {30, 90, 40}));

  Render();
  EXPECT_EQ(Stats().textureUploads, 0);
  faces[3]->Apply();
  Render();
  EXPECT_EQ(Stats().textureUploads, 1);
}

TEST_F(GlRendererTest, MoreQuadsThanSixteenBitIndicesSplitTheBatch) {
  for (int i = 0; i < 20000; ++i) list.AddSolid({0, 0, 2, 2}, Mat4{}, Color(1, 0, 0), 0, 0);
  list.AddSolid({100, 100, 4, 4}, Mat4{}, Color(0, 0, 1), 0, 0);
  Render();
  EXPECT_EQ(Stats().quads, 20001);
  EXPECT_EQ(Stats().drawCalls, 2);
  EXPECT_TRUE(Near(At(1, 1), kRed));
  EXPECT_TRUE(Near(At(102, 102), kBlue));  // the last quad, drawn by the second call
}

TEST_F(GlRendererTest, FullPagesStartOverAndOverflowGetsOwnTextures) {
  GlRenderer& r = window->renderer();
  const int side = r.atlasMaxTextureSide();  // four of these fill a page
  auto colour = [](int i) {
    return Color32{static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(255 - 10 * i), 128};
  };
  std::vector<std::shared_ptr<Texture>> textures;
  for (int i = 0; i < 24; ++i) textures.push_back(Solid(side, side, colour(i)));
  // Each texture on a 10 x 10 quad in a grid.
  auto drawRange = [&](int first, int count) {
    list.Clear();
    for (int i = first; i < first + count; ++i) {
      int cell = i - first;
      list.AddQuad(QuadOver(textures[static_cast<std::size_t>(i)],
                            Rect(static_cast<float>(5 + 15 * (cell % 10)),
                                 static_cast<float>(5 + 15 * (cell / 10)), 10, 10)),
                   0, 0);
    }
    Render();
    for (int i = first; i < first + count; ++i) {
      int cell = i - first;
      EXPECT_TRUE(Near(At(10 + 15 * (cell % 10), 10 + 15 * (cell / 10)), colour(i)))
          << "texture " << i;
    }
  };
  // 20 at once: 16 fill the four pages, the other 4 get textures of their own.
  drawRange(0, 20);
  EXPECT_EQ(Stats().atlasPages, 4);
  EXPECT_EQ(Stats().ownTextures, 4);
  // 4 new ones while the pages are full of pictures still alive: the pages start over, and the
  // new ones go into a page, not into textures of their own.
  drawRange(20, 4);
  EXPECT_EQ(Stats().ownTextures, 4);
  // And the first ones come back the same way.
  drawRange(0, 16);
  EXPECT_EQ(Stats().ownTextures, 4);
  EXPECT_EQ(Stats().atlasPages, 4);
  textures.clear();
  list.Clear();
  Render();
  EXPECT_EQ(Stats().ownTextures, 0);  // textures nobody holds are gone from the GPU
}
