// Covers the whole screen with a single-coloured overlay and animates its opacity: a fade-out
// goes from clear to opaque and then calls back (callers load the next scene there), a fade-in
// starts covered and clears. Fades run in real time, whatever the game's time scale.
#pragma once

#include <functional>
#include <optional>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"

namespace KopLib::ScreenFader {

// One per scene. Registered with execution order -200, so that its creation step runs before
// the screen controllers' (which may call SetOpaque in theirs).
class ScreenFader final : public engine::Component {
 public:
  static constexpr int kExecutionOrder = -200;
  static constexpr float transparent = 0;
  static constexpr float opaque = 1;

  using Callback = std::function<void()>;

  // Whichever renderers cover the screen: a sprite in the world, an image of the user
  // interface, or both; its properties act on every one present. With neither, every read of
  // Enabled or Color and every write of Alpha logs "No overlay renderer defined" and does
  // nothing; writes of Enabled and Color do nothing.
  struct Overlay {
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<engine::Image> uiImage;

    Overlay() = default;
    // The sprite renderer on that object, else the first one on it or below it (inactive ones
    // included); the image likewise.
    explicit Overlay(engine::Transform& overlayLocation);

    bool HasRenderer() const { return spriteRenderer || uiImage; }
    // The sprite renderer's, if there is one, else the image's.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    engine::Color Color() const;
    void SetColor(engine::Color color);
    float Alpha() const { return Color().a; }
    // Keeps the colour, with the alpha clamped to [0, 1].
    void SetAlpha(float alpha);

    static void Reflect(engine::TypeBuilder<Overlay>& t);
  };

  bool setOpaqueWhenCreated = true;
  engine::Color defaultFadeColor = engine::Color::Black();
  // The shape of every fade over 0..1; by default an ease-in-out from 0 to 1.
  engine::AnimationCurve progression{{{0, 0, 0, 0}, {1, 1, 0, 0}}};
  float duration = 0.5f;  // seconds of real time

  // A fade (its pre-delay included) is running.
  bool Ongoing() const { return ongoing_; }

  // To opaque, then the callback (if any); later fades or ResetFader cancel it, callback and
  // all. Negative durations and pre-delays count as 0.
  void FadeOut();
  void FadeOut(Callback callback);
  void FadeOut(float duration, Callback callback);
  void FadeOut(engine::Color fadeTo, float duration, Callback callback, float preDelay);

  // From covered to clear (or to targetAlpha); the screen is covered from the call on.
  void FadeInFromWhite();
  void FadeIn();
  void FadeIn(engine::Color fadeFrom);
  void FadeIn(float preDelay);
  void FadeIn(engine::Color fadeFrom, float initialAlpha, float targetAlpha, float duration,
              float preDelay);

  // Covers at once; a fade that is running goes on and overwrites the alpha at its next step.
  void SetOpaque();                     // alpha 1, keeping the colour
  void SetOpaque(engine::Color color);  // that colour, its alpha included
  // Cancels any fade and clears the overlay: disabled, the default colour, alpha 0.
  void ResetFader();

  // Empty until the fader has been set up (at its creation step at the latest).
  const std::optional<Overlay>& overlay() const { return overlay_; }

  void OnCreate() override;

  static void Reflect(engine::TypeBuilder<ScreenFader>& t);

 private:
  // The overlay, built from the fader's own object when the scene gave none.
  Overlay& Ov();
  // ResetFader, false when the overlay has no renderer (the error has been logged then, and
  // the caller gives up like a failed call).
  bool Reset();
  engine::Routine FadeOutRoutine(engine::Color fadeTo, float duration, Callback callback,
                                 float preDelay, unsigned generation);
  engine::Routine FadeInRoutine(float initialAlpha, float targetAlpha, float duration,
                                float preDelay, unsigned generation);
  // Where the curve is read for t seconds into a fade of this length.
  static float Progress(float t, float duration);

  std::optional<Overlay> overlay_;
  bool ongoing_ = false;
  // Counts resets, so a fade whose callback started another fade leaves that one's state alone.
  unsigned generation_ = 0;
};

// Registers ScreenFader and its Overlay record (once; later calls do nothing).
void RegisterScreenFaderTypes();

}  // namespace KopLib::ScreenFader
