// The safe frame and its strips.
#include "toolkit/viewport/SafeFrame.h"

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Tovana::SafeFrame {

// Fits a rectangle of inputDimensions' aspect inside an orthographic camera's view and covers the
// rest with two sprites. Creation collects the sprites and does the first layout; after that each
// frame measures the camera and repeats the layout only when its size has changed. Measuring,
// computing and placing must run in that order, since each step reads fields set by the one
// before.
void SafeFrame::OnCreate() {
  if (!SI) SI = this;
  // A second instance destroys its own object and leaves before collecting any strips.
  if (SI.get() != this) {
    engine::World::Current().Destroy(object());
    return;
  }
  engine::World::Current().KeepAcrossLoads(object());

  strip_.clear();
  for (engine::SpriteRenderer* r : object()->GetComponentsInChildren<engine::SpriteRenderer>())
    strip_.emplace_back(r);
  if (strip_.size() < 2)
    engine::Log::Warning("SafeFrame on '" + object()->name() +
                         "' needs two strip sprites below it; it has " +
                         std::to_string(strip_.size()) + ".");
  showStrips = true;

  if (CalculateCameraDimensions()) {
    RecalculateDimensions();
    RelocateStrips();
  }
}

void SafeFrame::OnFrame() {
  if (!CalculateCameraDimensions()) return;
  // Squared lengths are compared, so 1e-10 means a change of about 0.00001 world units.
  if (engine::SqrLength(cameraDimensions_ - cameraDimensionsLast_) >= 1e-10f) {
    cameraDimensionsLast_ = cameraDimensions_;
    RecalculateDimensions();
    RelocateStrips();
  }
}

bool SafeFrame::CalculateCameraDimensions() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return false;
  // orthographicSize is half the visible height: 5 at aspect 1.6 gives 16 x 10.
  float s = camera->orthographicSize;
  cameraAspect_ = camera->aspect();
  cameraDimensions_ = {2 * s * cameraAspect_, 2 * s};
  return true;
}

bool SafeFrame::CameraIsWider() const {
  return cameraAspect_ < inputDimensions.x / inputDimensions.y;
}

void SafeFrame::RecalculateDimensions() {
  float cw = cameraDimensions_.x, ch = cameraDimensions_.y;
  float iw = inputDimensions.x, ih = inputDimensions.y;
  // A 12 x 9 camera with 16:9 gives ratio 0.75, frame 12 x 6.75 and strips 12 long, 1.125 thick.
  if (CameraIsWider()) {
    scaleRatio_ = cw / iw;
    frameDimensions_ = {iw * scaleRatio_, ih * scaleRatio_};
    stripDimensions_ = {cw, (ch - frameDimensions_.y) / 2};
  } else {
    // Length still comes first because these strips are turned: a 20 x 9 camera gives strips 9
    // long, 2 thick.
    scaleRatio_ = ch / ih;
    frameDimensions_ = {iw * scaleRatio_, ih * scaleRatio_};
    stripDimensions_ = {ch, (cw - frameDimensions_.x) / 2};
  }
}

void SafeFrame::RelocateStrips() {
  // The negated tests also refuse NaN; the strips then stay where they were.
  if (!(inputDimensions.x > 0) || !(inputDimensions.y > 0)) {
    engine::Log::Warning(
        engine::Format("Wrong input dimensions {0}, {1} !", inputDimensions.x, inputDimensions.y));
    return;
  }
  float w = frameDimensions_.x, h = frameDimensions_.y;
  struct Placement {
    engine::Vec3 position;
    float rotationZ;
  };
  Placement placements[2];
  if (CameraIsWider()) {
    placements[0] = {{0, h / 2, 0}, 0};
    placements[1] = {{0, -h / 2, 0}, 180};
  } else {
    placements[0] = {{w / 2, 0, 0}, -90};
    placements[1] = {{-w / 2, 0, 0}, 90};
  }
  for (size_t i = 0; i < 2 && i < strip_.size(); ++i) {
    engine::SpriteRenderer* r = strip_[i].get();
    if (!r) continue;
    engine::Transform& t = r->transform();
    t.SetLocalPosition(placements[i].position);
    t.SetRotation(engine::Quat::Euler(0, 0, placements[i].rotationZ));
    t.SetLocalScale({stripDimensions_.x, stripDimensions_.y, 0});
  }
  // Renderers after the first two are never placed, but are switched here too.
  for (auto& r : strip_)
    if (r) r->SetEnabled(showStrips);
}

void SafeFrame::Reflect(engine::TypeBuilder<SafeFrame>& t) {
  t.Field("inputDimensions", &SafeFrame::inputDimensions)
      .Field("showSafeFrame", &SafeFrame::showSafeFrame)
      .Field("showStrips", &SafeFrame::showStrips);
}

}  // namespace Tovana::SafeFrame
