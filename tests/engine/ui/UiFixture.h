// A small stage for the UI tests: an engine, an 800 x 600 screen, a camera that shows 100 pixels
// per world unit, and a canvas scaled so that one canvas unit is one screen pixel, centred on
// the screen. Frames are driven with scripted input at pixel positions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Ui.h"
#include "tests/support/TempContent.h"

namespace uitest {

using namespace engine;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SortingLayers::Set({"Default", "Cards", "UI"});
    Screen::SetSize(800, 600);
    Engine::Options o;
    o.contentDir = content.dir();
    engine = std::make_unique<Engine>(o);  // it dispatches the pointer every frame
    camera = world().CreateObject("Camera")->AddComponent<Camera>();
    camera->orthographicSize = 3;  // 6 units over 600 pixels
    canvasObject = world().CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvasObject->transform().SetLocalScale({0.01f, 0.01f, 1});
  }
  void TearDown() override {
    engine.reset();
    SortingLayers::Set({"Default"});
  }

  World& world() { return engine->world(); }

  // Screen pixel of a point given in canvas units from the canvas's origin.
  static Vec2 Px(float x, float y) { return {400 + x, 300 + y}; }

  void Frame(const InputFrame& input = {}) { engine->Step(1.0f / 60, input); }
  static InputFrame Down(Vec2 px) {
    InputFrame f;
    f.buttons.push_back({0, true, px});
    return f;
  }
  static InputFrame Up(Vec2 px) {
    InputFrame f;
    f.buttons.push_back({0, false, px});
    return f;
  }
  static InputFrame Move(Vec2 px) {
    InputFrame f;
    f.pointerMoved = true;
    f.pointerPosition = px;
    return f;
  }
  // Press and release in one frame.
  void Click(Vec2 px) {
    InputFrame f = Down(px);
    f.buttons.push_back({0, false, px});
    Frame(f);
  }
  // Press in one frame, release in the next.
  void SlowClick(Vec2 press, Vec2 release) {
    Frame(Down(press));
    Frame(Up(release));
  }

  // A widget object under `parent` (the canvas by default) at a position in its parent's units,
  // with a rectangle of the given size.
  SceneObject* Widget(const char* name, Vec2 position, Vec2 size, Transform* parent = nullptr) {
    SceneObject* o = world().CreateObject(name, parent ? parent : &canvasObject->transform());
    o->transform().SetLocalPosition(ToVec3(position));
    o->AddComponent<UIRect>()->SetSize(size);
    return o;
  }
  // A button with an image, counting its clicks.
  Button* MakeButton(const char* name, Vec2 position, Vec2 size, Transform* parent = nullptr) {
    SceneObject* o = Widget(name, position, size, parent);
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    clicks.push_back(0);
    size_t slot = clicks.size() - 1;
    b->onClick.AddListener([this, slot] { ++clicks[slot]; });
    return b;
  }

  DrawList Draw() {
    DrawList list;
    BuildDrawList(world(), list);
    return list;
  }

  testsupport::TempContent content;
  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  std::vector<int> clicks;  // per MakeButton, in creation order
};

}  // namespace uitest
