// Transforms: Euler order, world and local values through parents, re-parenting.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/runtime/Engine.h"

using namespace engine;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(EulerTest, AppliesZThenXThenY) {
  // Z first leaves the z axis alone; X then tips it onto -y; Y leaves -y alone. Any other order
  // gives another vector.
  ExpectNear(Quat::Euler(90, 90, 0).Rotate({0, 0, 1}), {0, -1, 0});
  ExpectNear(Quat::Euler(0, 90, 90).Rotate({1, 0, 0}), {0, 1, 0});
  ExpectNear(Quat::Euler(0, 0, 90).Rotate({1, 0, 0}), {0, 1, 0});
}

TEST(EulerTest, AnglesReadBackAsTheyWereSet) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 180, 5}, {45, 0, 350}, {300, 250, 15}};
  for (Vec3 e : cases) {
    Quat q = Quat::Euler(e);
    Quat back = Quat::Euler(q.EulerAngles());
    for (Vec3 v : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
      ExpectNear(back.Rotate(v), q.Rotate(v));
  }
  Vec3 e = Quat::Euler(10, 20, 30).EulerAngles();
  ExpectNear(e, {10, 20, 30}, 1e-3f);
}

TEST(TransformTest, WorldValuesGoThroughParents) {
  Engine engine({});
  World& w = engine.world();
  SceneObject* parent = w.CreateObject("P");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalRotation(Quat::Euler(0, 0, 90));
  parent->transform().SetLocalScale({2, 2, 2});
  SceneObject* child = w.CreateObject("C", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  ExpectNear(child->transform().position(), {10, 2, 0});
  child->transform().SetPosition({10, 4, 0});
  ExpectNear(child->transform().localPosition(), {2, 0, 0});
  ExpectNear(child->transform().lossyScale(), {2, 2, 2});
  ExpectNear(child->transform().rotation().Rotate({1, 0, 0}), {0, 1, 0});

  // Keeping the world pose while changing parents.
  child->transform().SetParent(nullptr, true);
  ExpectNear(child->transform().position(), {10, 4, 0});
  ExpectNear(child->transform().localScale(), {2, 2, 2});
  // A cycle is refused.
  child->transform().SetParent(&parent->transform(), false);
  parent->transform().SetParent(&child->transform());
  EXPECT_EQ(parent->transform().parent(), nullptr);
}

}  // namespace
