// Unzooming the camera on screens narrower than 16:9.
#include "toolkit/viewport/UnzoomOnNarrowViewports.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

void UnzoomOnNarrowViewports::OnCreate() {
  if (!camera) camera = engine::Camera::main();
  if (!camera) {
    engine::Log::Error("UnzoomOnNarrowViewports on '" + object()->name() +
                       "' has no camera to adapt.");
    return;
  }
  initialOrthographicSize = camera->orthographicSize;
  frameCounter = recalculateEveryNthFrame;
  if (initialRescale == InitialRescale::WhenCreated) Rescale();
}

void UnzoomOnNarrowViewports::OnFirstFrame() {
  if (initialRescale == InitialRescale::OnFirstFrame) Rescale();
}

void UnzoomOnNarrowViewports::OnFrame() {
  if (--frameCounter <= 0) {
    Rescale();
    frameCounter = recalculateEveryNthFrame;
  } else if (camera && camera->aspect() != rescaledAspect_) {
    // The screen changed shape since the last look: the frames up to the next look must come
    // even when nothing else moves.
    object()->world().RequestFrameAtRealtime(engine::Time::realtimeSinceStartup());
  }
}

bool UnzoomOnNarrowViewports::IsCameraWider() const { return camera->aspect() > defaultAspect; }

void UnzoomOnNarrowViewports::Rescale() {
  if (!camera) return;
  rescaledAspect_ = camera->aspect();
  if (IsCameraWider()) {
    if (camera->orthographicSize != initialOrthographicSize) SetSize(initialOrthographicSize);
    return;
  }
  // The visible width stays that of a 16:9 screen at the authored size; the height grows.
  SetSize(defaultAspect / camera->aspect() * initialOrthographicSize);
}

void UnzoomOnNarrowViewports::SetSize(float size) {
  if (camera->orthographicSize == size) return;
  camera->orthographicSize = size;
  MarkChanged();  // the camera is a plain field: tell the frame to redraw
}

void UnzoomOnNarrowViewports::Reflect(engine::TypeBuilder<UnzoomOnNarrowViewports>& t) {
  t.Field("camera", &UnzoomOnNarrowViewports::camera)
      .Field("initialRescale", &UnzoomOnNarrowViewports::initialRescale)
      .Field("recalculateEveryNthFrame", &UnzoomOnNarrowViewports::recalculateEveryNthFrame);
}
