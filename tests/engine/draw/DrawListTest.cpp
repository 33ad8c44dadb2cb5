// The draw list's order and the camera's mapping between screen pixels and the world.
#include <gtest/gtest.h>

#include "engine/draw/DrawList.h"

using namespace engine;

TEST(DrawList, SortsByLayerThenOrderThenInsertion) {
  DrawList list;
  // (layer, order) in insertion order.
  const int items[][2] = {{1, 0}, {0, 5}, {0, -2}, {1, 0}, {0, 5}, {-3, 100}, {1, -1}};
  for (const auto& it : items) list.AddSolid({0, 0, 1, 1}, Mat4{}, Color::White(), it[0], it[1]);
  std::vector<std::uint32_t> expected = {5, 2, 1, 4, 6, 0, 3};
  EXPECT_EQ(list.SortedOrder(), expected);
}

TEST(DrawList, QuadsAndTextsShareOneOrder) {
  DrawList list;
  list.AddText({nullptr, "a", {}, Mat4{}, Color::Black()}, 2, 0);
  list.AddSolid({0, 0, 1, 1}, Mat4{}, Color::White(), 1, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.items()[0].kind, DrawKind::Text);
  EXPECT_EQ(list.items()[1].index, 0u);  // the first quad
  EXPECT_EQ(list.SortedOrder(), (std::vector<std::uint32_t>{1, 0}));

  list.camera.orthographicSize = 7;
  list.Clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(list.quads().empty());
  EXPECT_TRUE(list.texts().empty());
  EXPECT_EQ(list.camera.orthographicSize, 7);
}

TEST(DrawList, SpriteQuadFollowsPivotAndPixelsPerUnit) {
  DrawList list;
  Sprite none;
  list.AddSprite(none, Mat4{}, Color::White(), false, 0, 0);
  EXPECT_EQ(list.size(), 0u);  // nothing to draw without a texture

  Sprite s = Sprite::FromTexture(std::make_shared<Texture>(64, 32), {0, 0.5f}, 32);
  Mat4 m = Mat4::TRS({1, 2, 0}, Quat::Identity(), {1, 1, 1});
  list.AddSprite(s, m, Color(1, 0, 0, 1), true, 3, 4);
  ASSERT_EQ(list.quads().size(), 1u);
  const QuadDraw& q = list.quads()[0];
  EXPECT_EQ(q.local, Rect(0, -0.5f, 2, 1));
  EXPECT_EQ(q.source, Rect(0, 0, 64, 32));
  EXPECT_TRUE(q.mirrorX);
  EXPECT_EQ(q.color, Color(1, 0, 0, 1));
  EXPECT_EQ(q.matrix.m[12], 1);
  EXPECT_EQ(list.items()[0].sortingLayer, 3);
  EXPECT_EQ(list.items()[0].order, 4);
}

TEST(DrawCamera, ProjectsTheVisibleWorldOntoTheViewport) {
  DrawCamera cam;
  cam.position = {3, -1};
  cam.orthographicSize = 5;  // 10 units high
  // An 800 x 400 viewport with the aspect taken from the pixels: 20 x 10 units.
  EXPECT_EQ(cam.VisibleSize(800, 400), Vec2(20, 10));
  struct Case {
    Vec2 pixel, world;
  } cases[] = {
      {{400, 200}, {3, -1}}, {{0, 0}, {-7, -6}}, {{800, 400}, {13, 4}}, {{600, 300}, {8, 1.5f}}};
  // Pixels from the bottom-left corner, y up, as GL's window coordinates.
  const Mat4 vp = cam.ViewProjection(800, 400);
  for (const Case& c : cases) {
    Vec3 clip = vp.TransformPoint({c.world.x, c.world.y, 0});
    EXPECT_NEAR((clip.x + 1) * 0.5f * 800, c.pixel.x, 1e-3);
    EXPECT_NEAR((clip.y + 1) * 0.5f * 400, c.pixel.y, 1e-3);
  }
  // A given aspect wins over the pixels' ratio.
  cam.aspect = 1;
  EXPECT_EQ(cam.VisibleSize(800, 400), Vec2(10, 10));
  // The projection puts the visible corners at the clip-space corners.
  Vec3 corner = cam.ViewProjection(800, 400).TransformPoint({8, 4, 0});
  EXPECT_NEAR(corner.x, 1, 1e-5);
  EXPECT_NEAR(corner.y, 1, 1e-5);
}
