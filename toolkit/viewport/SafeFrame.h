// A fixed-aspect safe picture area (16:9 by default) fitted inside the main camera's view, with
// two strips covering what the camera shows outside it: bars above and below on a taller
// screen, left and right on a wider one. A long-lived singleton that follows the camera's size.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/render/Render.h"

namespace Tovana::SafeFrame {

// Each strip sprite is one world unit wide and high with its pivot at the middle of its bottom
// edge, so that unrotated it extends upwards from its position; the frame's object sits at the
// camera's centre. The first two sprite renderers below the object are the strips.
class SafeFrame final : public engine::Component {
 public:
  // The single live instance; a destroyed one reads as none.
  static inline engine::Ref<SafeFrame> SI;

  // The frame's aspect as width and height; only the ratio and positivity matter.
  engine::Vec2 inputDimensions{16, 9};
  // Draw the outline in an editor view; nothing of it runs on a device.
  bool showSafeFrame = true;
  // Whether the strips are drawn; forced on when the instance is created.
  bool showStrips = true;

  float ScaleRatio() const { return scaleRatio_; }  // world units per unit of inputDimensions
  engine::Vec2 CameraDimensions() const { return cameraDimensions_; }
  engine::Vec2 FrameDimensions() const { return frameDimensions_; }
  // x: the length of each strip along its edge; y: its thickness.
  engine::Vec2 StripDimensions() const { return stripDimensions_; }
  engine::Vec2 InputDimensions() const { return inputDimensions; }

  // Edge points relative to the frame's centre.
  engine::Vec3 Top() const { return {0, frameDimensions_.y / 2, 0}; }
  engine::Vec3 Bottom() const { return {0, -frameDimensions_.y / 2, 0}; }
  engine::Vec3 Left() const { return {-frameDimensions_.x / 2, 0, 0}; }
  engine::Vec3 Right() const { return {frameDimensions_.x / 2, 0, 0}; }
  engine::Vec3 TopLeft() const { return {-frameDimensions_.x / 2, frameDimensions_.y / 2, 0}; }
  engine::Vec3 TopRight() const { return {frameDimensions_.x / 2, frameDimensions_.y / 2, 0}; }
  engine::Vec3 BottomLeft() const { return {-frameDimensions_.x / 2, -frameDimensions_.y / 2, 0}; }
  engine::Vec3 BottomRight() const { return {frameDimensions_.x / 2, -frameDimensions_.y / 2, 0}; }

  void OnCreate() override;
  void OnFrame() override;

  static void Reflect(engine::TypeBuilder<SafeFrame>& t);

 private:
  // False when there is no main camera.
  bool CalculateCameraDimensions();
  // The camera is narrower than the frame: the bars go above and below.
  bool CameraIsWider() const;
  void RecalculateDimensions();
  void RelocateStrips();

  std::vector<engine::Ref<engine::SpriteRenderer>> strip_;
  engine::Vec2 cameraDimensionsLast_{0, 0};
  float cameraAspect_ = 0;
  float scaleRatio_ = 0;
  engine::Vec2 cameraDimensions_{0, 0};
  engine::Vec2 frameDimensions_{0, 0};
  engine::Vec2 stripDimensions_{0, 0};
};

}  // namespace Tovana::SafeFrame
