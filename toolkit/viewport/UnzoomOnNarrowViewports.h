// Keeps an orthographic camera showing at least the width of a 16:9 picture: on a narrower
// screen the view grows taller, on a wider one it keeps the size authored for the scene.
#pragma once

#include <cstdint>

#include "engine/core/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class UnzoomOnNarrowViewports final : public engine::Component {
 public:
  enum class InitialRescale : std::int32_t { WhenCreated = 0, OnFirstFrame = 1 };

  static constexpr float defaultAspect = 16.0f / 9.0f;

  // The camera to adapt; the scene's main camera when none is given.
  engine::Ref<engine::Camera> camera;
  // Adapt again every this many frames, so a change of the screen's shape is followed; 1 or
  // less adapts every frame.
  int recalculateEveryNthFrame = 15;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  static void Reflect(engine::TypeBuilder<UnzoomOnNarrowViewports>& t);

 private:
  bool IsCameraWider() const;
  void Rescale();
  void SetSize(float size);

  InitialRescale initialRescale = InitialRescale::WhenCreated;
  int frameCounter = 0;
  float initialOrthographicSize = 0;
  float rescaledAspect_ = 0;  // the camera's aspect at the last look
};
