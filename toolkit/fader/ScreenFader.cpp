// The screen fader and its overlay.
#include "toolkit/fader/ScreenFader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace KopLib::ScreenFader {

namespace {
// Covers and uncovers the screen by animating the alpha of an overlay made of a sprite renderer, a
// UI image or both. A fade first goes through Reset, which stops running fades, hides the overlay
// and raises generation_; it then starts a coroutine that steps the alpha once a frame. FadeOut
// ends covered and runs its callback, while FadeIn ends at its target alpha. Ov() gives access to
// the overlay and builds it on first use if the scene supplied none.
constexpr const char* kNoRenderer = "No overlay renderer defined";

// Accessed only before the first creation step of a fader whose overlay has not been built;
// it has no renderer, so nothing can change it.
ScreenFader::Overlay& NoOverlay() {
  static ScreenFader::Overlay none;
  return none;
}
}  // namespace

// ---- Overlay ----

ScreenFader::Overlay::Overlay(engine::Transform& overlayLocation) {
  engine::SceneObject* o = overlayLocation.object();
  engine::SpriteRenderer* sprite = o->GetComponent<engine::SpriteRenderer>();
  // The object's own renderer is preferred to one below it. Sprite and image are looked up
  // independently, so both can be found, and the setters then keep them in step.
  if (!sprite) sprite = o->GetComponentInChildren<engine::SpriteRenderer>(true);
  spriteRenderer = sprite;
  engine::Image* image = o->GetComponent<engine::Image>();
  if (!image) image = o->GetComponentInChildren<engine::Image>(true);
  uiImage = image;
}

// The sprite renderer answers when both are present. With neither, the error is logged and the
// overlay counts as disabled.
bool ScreenFader::Overlay::Enabled() const {
  if (spriteRenderer) return spriteRenderer->enabled();
  if (uiImage) return uiImage->enabled();
  engine::Log::Error(kNoRenderer);
  return false;
}

void ScreenFader::Overlay::SetEnabled(bool enabled) {
  if (spriteRenderer) spriteRenderer->SetEnabled(enabled);
  if (uiImage) uiImage->SetEnabled(enabled);
}

engine::Color ScreenFader::Overlay::Color() const {
  if (spriteRenderer) return spriteRenderer->color();
  if (uiImage) return uiImage->color();
  engine::Log::Error(kNoRenderer);
  return {};
}

void ScreenFader::Overlay::SetColor(engine::Color color) {
  if (spriteRenderer) spriteRenderer->SetColor(color);
  if (uiImage) uiImage->SetColor(color);
}

void ScreenFader::Overlay::SetAlpha(float alpha) {
  if (!HasRenderer()) {
    engine::Log::Error(kNoRenderer);
    return;
  }
  // The colour is read from the sprite renderer if there is one and written to both, so an image
  // beside a sprite also takes on the sprite's red, green and blue.
  engine::Color c = Color();
  c.a = engine::Clamp01(alpha);
  SetColor(c);
}

void ScreenFader::Overlay::Reflect(engine::TypeBuilder<Overlay>& t) {
  t.Field("spriteRenderer", &Overlay::spriteRenderer).Field("uiImage", &Overlay::uiImage);
}

// ---- ScreenFader ----

ScreenFader::Overlay& ScreenFader::Ov() {
  // An overlay that is already there, from the scene or from an earlier call, is returned
  // untouched; hiding and blackening it is part of building it here.
  if (!overlay_) {
    // The set-up step of a fader whose scene gave it no overlay: the renderers on or below its
    // own object, hidden, opaque black.
    if (!object()) return NoOverlay();
    overlay_.emplace(transform());
    overlay_->SetEnabled(false);
    overlay_->SetColor(engine::Color::Black());
  }
  return *overlay_;
}

void ScreenFader::OnCreate() {
  // With no renderer the first alpha change fails, and with it the rest of the creation step.
  if (!Reset()) return;
  if (setOpaqueWhenCreated) SetOpaque();
}

bool ScreenFader::Reset() {
  StopAllRoutines();
  // Stamps the fades started from now on. A routine that is inside its own callback when this runs
  // still goes on to its last line, where the changed number tells it to leave ongoing_ alone.
  ++generation_;
  Overlay& ov = Ov();
  ov.SetEnabled(false);
  // Colour before alpha: the colour brings its own alpha, which would otherwise overwrite the
  // transparent one.
  ov.SetColor(defaultFadeColor);
  ov.SetAlpha(transparent);
  ongoing_ = false;
  // False makes the fade calls give up before starting a routine, so a FadeOut callback is then
  // not run.
  return ov.HasRenderer();
}

void ScreenFader::ResetFader() { Reset(); }

// Share of the fade that has passed, from 0 to 1: t = 0.25 of 0.5 seconds gives 0.5. A length of 0
// gives 0 instead of a division by zero, so such a fade shows the curve's start for one frame
// before its final alpha is set.
float ScreenFader::Progress(float t, float duration) {
  return duration > 0 ? engine::Clamp01(t / duration) : 0;
}

void ScreenFader::FadeOut() { FadeOut(defaultFadeColor, duration, nullptr, 0); }

void ScreenFader::FadeOut(Callback callback) {
  FadeOut(defaultFadeColor, duration, std::move(callback), 0);
}

void ScreenFader::FadeOut(float fadeDuration, Callback callback) {
  FadeOut(defaultFadeColor, fadeDuration, std::move(callback), 0);
}

void ScreenFader::FadeOut(engine::Color fadeTo, float fadeDuration, Callback callback,
                          float preDelay) {
  // Reset comes before StartRoutine because it stops all routines and supplies the generation_
  // value passed along.
  if (!Reset()) return;
  // A negative length would end the fade, callback included, inside this call.
  StartRoutine(FadeOutRoutine(fadeTo, std::max(fadeDuration, 0.0f), std::move(callback), preDelay,
                              generation_));
}

engine::Routine ScreenFader::FadeOutRoutine(engine::Color fadeTo, float fadeDuration,
                                            Callback callback, float preDelay,
                                            unsigned generation) {
  ongoing_ = true;
  // The overlay stays disabled during the pre-delay: the screen is still visible.
  if (preDelay > 0) co_await engine::WaitForSecondsRealtime(preDelay);
  Overlay& ov = Ov();
  ov.SetColor(fadeTo);
  ov.SetEnabled(true);
  float t = 0;
  // With a length of 1 and frames of 0.4 seconds the alpha is set at t = 0, 0.4 and 0.8; at 1.2
  // the loop ends.
  while (t <= fadeDuration) {
    ov.SetAlpha(progression.Evaluate(Progress(t, fadeDuration)));
    co_await engine::NextFrame();
    // Unscaled time lets the fade run on while the game's time scale is 0.
    t += engine::Time::unscaledDeltaTime();
  }
  // The last step usually falls short of the full length, and the curve need not end at 1, so the
  // end value is set explicitly. This precedes the callback, which can then change things behind a
  // covered screen.
  ov.SetAlpha(opaque);
  if (callback) callback();
  // The callback may have started another fade; that one owns the flag now.
  if (generation == generation_) ongoing_ = false;
}

void ScreenFader::FadeInFromWhite() {
  FadeIn(engine::Color::White(), opaque, transparent, duration, 0);
}

void ScreenFader::FadeIn() { FadeIn(defaultFadeColor, opaque, transparent, duration, 0); }

void ScreenFader::FadeIn(engine::Color fadeFrom) {
  FadeIn(fadeFrom, opaque, transparent, duration, 0);
}

void ScreenFader::FadeIn(float preDelay) {
  FadeIn(defaultFadeColor, opaque, transparent, duration, preDelay);
}

// The overlay is shown at its initial alpha inside this call, before the routine's delay, so the
// scene stays covered while the delay runs. FadeOut does the opposite and shows it only after its
// delay.
void ScreenFader::FadeIn(engine::Color fadeFrom, float initialAlpha, float targetAlpha,
                         float fadeDuration, float preDelay) {
  if (!Reset()) return;
  Overlay& ov = Ov();
  ov.SetColor(fadeFrom);
  // After the colour, whose own alpha this replaces.
  ov.SetAlpha(initialAlpha);
  ov.SetEnabled(true);
  StartRoutine(FadeInRoutine(initialAlpha, targetAlpha, std::max(fadeDuration, 0.0f), preDelay,
                             generation_));
}

engine::Routine ScreenFader::FadeInRoutine(float initialAlpha, float targetAlpha,
                                           float fadeDuration, float preDelay,
                                           unsigned generation) {
  ongoing_ = true;
  // Waited for every value, 0 included: the fade starts in the next frame at the earliest.
  co_await engine::WaitForSecondsRealtime(preDelay);
  Overlay& ov = Ov();
  float t = 0;
  while (t <= fadeDuration) {
    // The curve's value is clamped before it is used to blend, so a curve that overshoots cannot
    // push the alpha past either end. From 1 to 0, a value of 0.25 gives an alpha of 0.75.
    float c = engine::Clamp01(progression.Evaluate(Progress(t, fadeDuration)));
    ov.SetAlpha(engine::Lerp(initialAlpha, targetAlpha, c));
    co_await engine::NextFrame();
    t += engine::Time::unscaledDeltaTime();
  }
  ov.SetAlpha(targetAlpha);
  // A fade that ends at a partial alpha, such as 0.5, leaves the overlay enabled as a tint.
  if (targetAlpha == 0) ov.SetEnabled(false);
  if (generation == generation_) ongoing_ = false;
}

// Works at once and without Reset, so it does not stop a running fade, which goes on setting the
// alpha in later frames.
void ScreenFader::SetOpaque() {
  Overlay& ov = Ov();
  ov.SetEnabled(true);
  ov.SetAlpha(opaque);
}

void ScreenFader::SetOpaque(engine::Color color) {
  Overlay& ov = Ov();
  ov.SetEnabled(true);
  ov.SetColor(color);
}

// FadeIn, FadeOut and SetOpaque are overloaded; the casts pick the versions without arguments,
// which content can call by name.
void ScreenFader::Reflect(engine::TypeBuilder<ScreenFader>& t) {
  t.Field("setOpaqueWhenCreated", &ScreenFader::setOpaqueWhenCreated)
      .Field("defaultFadeColor", &ScreenFader::defaultFadeColor)
      .Field("progression", &ScreenFader::progression)
      .Field("duration", &ScreenFader::duration)
      .Field("overlay", &ScreenFader::overlay_)
      .Op("FadeIn", static_cast<void (ScreenFader::*)()>(&ScreenFader::FadeIn))
      .Op("FadeInFromWhite", &ScreenFader::FadeInFromWhite)
      .Op("FadeOut", static_cast<void (ScreenFader::*)()>(&ScreenFader::FadeOut))
      .Op("SetOpaque", static_cast<void (ScreenFader::*)()>(&ScreenFader::SetOpaque))
      .Op("ResetFader", &ScreenFader::ResetFader)
      .Order(kExecutionOrder);
}

// The overlay record is registered as well because the fader has a reflected field of that type.
void RegisterScreenFaderTypes() {
  engine::RegisterRecord<ScreenFader::Overlay>("ScreenFader.Overlay");
  engine::RegisterComponent<ScreenFader>("ScreenFader");
}

}  // namespace KopLib::ScreenFader
