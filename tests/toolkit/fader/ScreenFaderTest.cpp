// The screen fader, frame by frame at 60 Hz of real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"
#include "tests/toolkit/support/HeadlessScene.h"
#include "toolkit/fader/ScreenFader.h"

using namespace engine;
using KopLib::ScreenFader::ScreenFader;

namespace {

// A fader is given a sprite as its overlay, and the tests step the frames and read back the
// sprite's colour, alpha and enabled flag. A fade is started by a call, moves on only as frames
// run, and reports its end through Ongoing() and, for a fade-out, a callback. Expected values come
// from counting frames at 60 per second, so 30 frames make half a second. Most faders are built in
// code; the last test loads one from a scene file to check the order of creation steps.
constexpr Color kRed{1, 0, 0, 1};

class ScreenFaderTest : public toolkittest::HeadlessScene {
 protected:
  void SetUp() override {
    HeadlessScene::SetUp();
    KopLib::ScreenFader::RegisterScreenFaderTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
    // Only the last test writes and loads this scene; the others create their objects directly in
    // the world.
    Start({"s"});
  }

  // A fader whose overlay is a sprite on an inactive child, found when the fader is set up.
  ScreenFader* MakeFader(bool setOpaqueWhenCreated = true) {
    SceneObject* o = world().CreateObject("Fader");
    // A component added to an active object runs its creation step at once. The object stays
    // inactive until the overlay child exists and the field is set, otherwise the fader would find
    // no renderer and miss the configured value.
    o->SetActive(false);
    SceneObject* cover = world().CreateObject("Cover", &o->transform());
    cover->SetActive(false);
    // Each new fader replaces this pointer, so Alpha() and Covered() speak of the fader made last.
    sprite = cover->AddComponent<SpriteRenderer>();
    ScreenFader* f = o->AddComponent<ScreenFader>();
    f->setOpaqueWhenCreated = setOpaqueWhenCreated;
    o->SetActive(true);
    return f;
  }
  float Alpha() const { return sprite->color().a; }
  bool Covered() const { return sprite->enabled(); }

  SpriteRenderer* sprite = nullptr;
};

TEST_F(ScreenFaderTest, CreationCoversTheScreenOrClearsItAsConfigured) {
  ScreenFader* covered = MakeFader(true);
  EXPECT_TRUE(Covered());
  EXPECT_EQ(sprite->color(), Color::Black()) << "opaque in the default colour";
  EXPECT_FALSE(covered->Ongoing());
  MakeFader(false);
  EXPECT_FALSE(Covered());
  EXPECT_EQ(sprite->color(), Color::Clear());
}

TEST_F(ScreenFaderTest, ZeroLengthFadeOutEndsInTheNextFrameWithOneCallback) {
  ScreenFader* f = MakeFader(false);
  int calls = 0;
  bool ongoingInCallback = false;
  auto callback = [&] {
    ++calls;
    // Recorded inside the callback, since by the time the frame returns the fade has already ended
    // and the difference could no longer be seen.
    ongoingInCallback = f->Ongoing();
  };
  f->FadeOut(kRed, 0, callback, 0);
  EXPECT_TRUE(f->Ongoing());
  EXPECT_TRUE(Covered());
  EXPECT_EQ(sprite->color(), (Color{1, 0, 0, 0})) << "the target colour at the curve's start value";
  EXPECT_EQ(calls, 0) << "never within the call";
  Frame();
  EXPECT_FLOAT_EQ(Alpha(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ongoingInCallback) << "the callback runs while the fade is still ongoing";
  EXPECT_FALSE(f->Ongoing());
  // Half a second more shows that the callback does not repeat and that a finished fade-out leaves
  // the overlay on.
  Frames(30);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Covered());
}

TEST_F(ScreenFaderTest, FadeOutFollowsTheCurveInRealTimeAndEndsOpaqueInItsColour) {
  // With a time scale of 0 game time stands still, so the second round passes only if the fade
  // runs on real time.
  for (float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "timeScale " << timeScale);
    Time::setTimeScale(timeScale);
    ScreenFader* f = MakeFader(false);
    int calls = 0;
    f->FadeOut(
        Color{0, 0, 1, 0.3f}, 0.5f, [&] { ++calls; }, 0);
    // The ease-in-out is 3u^2 - 2u^3 of u = t / 0.5 s.
    Frames(6);
    // 6 frames are 0.1 s, so u = 0.2 and the curve gives 3 * 0.04 - 2 * 0.008 = 0.104.
    EXPECT_NEAR(Alpha(), 0.104f, 1e-3f);
    Frames(18);
    // 24 frames in all are 0.4 s, so u = 0.8 and the curve gives 1.92 - 1.024 = 0.896.
    EXPECT_NEAR(Alpha(), 0.896f, 1e-3f);
    EXPECT_EQ(calls, 0);
    // This makes 33 frames, three more than the 30 of the fade, to leave room for rounding at its
    // end.
    Frames(9);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sprite->color(), (Color{0, 0, 1, 1}))
        << "fully opaque whatever the target colour's alpha";
    EXPECT_FALSE(f->Ongoing());
  }
  Time::setTimeScale(1);
}

TEST_F(ScreenFaderTest, PreDelayKeepsTheScreenVisibleWhileOngoing) {
  ScreenFader* f = MakeFader(false);
  int calls = 0;
  Time::setTimeScale(0);
  f->FadeOut(
      kRed, 0.5f, [&] { ++calls; }, 2);
  EXPECT_TRUE(f->Ongoing());
  EXPECT_FALSE(Covered());
  // The delay of 2 s is 120 frames. The checks stand at 118 and 121 frames, on either side of the
  // change, so a rounding difference of one frame does not matter.
  Frames(118);
  EXPECT_FALSE(Covered()) << "uncovered for the whole pre-delay, in real time";
  EXPECT_TRUE(f->Ongoing());
  Frames(3);
  EXPECT_TRUE(Covered());
  // Only the red channel is compared, because the alpha is already moving at this point.
  EXPECT_EQ(sprite->color().r, 1);
  Frames(40);
  EXPECT_EQ(calls, 1);
  Time::setTimeScale(1);
}

TEST_F(ScreenFaderTest, EveryCallCancelsTheRunningFadeAndStartsAfresh) {
  ScreenFader* f = MakeFader(false);
  int first = 0, second = 0;
  f->FadeOut(0.5f, [&] { ++first; });
  Frames(10);
  f->FadeOut(0.5f, [&] { ++second; });
  EXPECT_FLOAT_EQ(Alpha(), 0) << "restarted from the curve's start, not from where it was";
  // Long enough for both fades to have finished, so the first callback would have been counted had
  // its fade survived.
  Frames(60);
  EXPECT_EQ(first, 0) << "an interrupted fade-out never calls back";
  EXPECT_EQ(second, 1);

  // A fade-out started while a fade-in is at about 0.6 restarts from 0.
  f->FadeIn(Color::White(), 1, 0, 1, 0);
  while (Alpha() > 0.6f) Frame();
  f->FadeOut();
  EXPECT_FLOAT_EQ(Alpha(), 0);
  // The call without arguments takes the default colour, black, so nothing of the interrupted
  // white fade-in remains.
  EXPECT_EQ(sprite->color(), (Color{0, 0, 0, 0}));
  EXPECT_TRUE(f->Ongoing());

  f->ResetFader();
  EXPECT_FALSE(f->Ongoing());
  EXPECT_FALSE(Covered());
  EXPECT_EQ(sprite->color(), Color::Clear());
  Frames(60);
  EXPECT_FALSE(Covered()) << "nothing runs after a reset";
}

TEST_F(ScreenFaderTest, CallbackMayStartTheNextFade) {
  ScreenFader* f = MakeFader(false);
  // The new fade starts while the old one still counts as ongoing, so the end of the old fade must
  // not clear the state of the one just started.
  f->FadeOut(0.1f, [f] { f->FadeIn(1.0f); });
  Frames(8);
  EXPECT_TRUE(f->Ongoing()) << "the fade started in the callback is running";
  // Exactly 1 means the fade-in has not lowered the alpha yet; one frame into a fade of 1 s would
  // already read about 0.999.
  EXPECT_FLOAT_EQ(Alpha(), 1);
  // 60 frames cover the fade itself, and the other 35 are slack for the wait before it.
  Frames(60 + 35);
  EXPECT_FALSE(f->Ongoing());
  EXPECT_FALSE(Covered());
}

TEST_F(ScreenFaderTest, FadeInCoversAtOnceWaitsAndClearsToItsTarget) {
  struct Case {
    float initial, target, preDelay;
    bool coveredAtEnd;
    float endAlpha;
  };
  // The last case has both ends out of range. Its target of -1 shows as alpha 0, yet the overlay
  // stays enabled, unlike in the cases whose target is exactly 0.
  for (Case c : {Case{1, 0, 0, false, 0}, Case{1, 0.5f, 0, true, 0.5f},
                 Case{0.8f, 0, 0.51f, false, 0}, Case{1.5f, -1, 0, true, 0}}) {
    SCOPED_TRACE(testing::Message() << c.initial << " -> " << c.target << " after " << c.preDelay);
    ScreenFader* f = MakeFader(false);
    f->FadeIn(kRed, c.initial, c.target, 0.5f, c.preDelay);
    EXPECT_TRUE(f->Ongoing());
    EXPECT_TRUE(Covered());
    EXPECT_FLOAT_EQ(Alpha(), Clamp01(c.initial)) << "covered from the call on, alpha clamped";
    // A pre-delay of 0 still waits a frame.
    int waitFrames = c.preDelay > 0 ? static_cast<int>(std::ceil(c.preDelay * 60)) : 1;
    // A delay of 0.51 s is 30.6 frames, rounded up to 31, so this stops after 30. Without a delay
    // it runs no frame at all.
    Frames(waitFrames - 1);
    EXPECT_TRUE(f->Ongoing());
    Frame();
    EXPECT_FLOAT_EQ(Alpha(), Clamp01(c.initial));
    Frames(15);  // half way: the ease-in-out is at 0.5
    float s = 0.5f;
    // The clamp applies to the result and not to the two ends: from 1.5 to -1 the middle is 1.5 -
    // 2.5 * 0.5 = 0.25, while ends clamped beforehand would give 0.5.
    EXPECT_NEAR(Alpha(), Clamp01(c.initial + (c.target - c.initial) * s), 2e-3f);
    Frames(20);
    EXPECT_FALSE(f->Ongoing());
    EXPECT_EQ(Covered(), c.coveredAtEnd);
    EXPECT_FLOAT_EQ(Alpha(), c.endAlpha);
    EXPECT_EQ(sprite->color().r, 1);
  }
}

TEST_F(ScreenFaderTest, OverlayAlphaStaysWithinZeroAndOneWhateverTheCurve) {
  ScreenFader* f = MakeFader(false);
  // The curve starts below 0 and rises to 1.5 half way, so both limits are put to use.
  f->progression = AnimationCurve({{0, -0.5f, 0, 0}, {0.5f, 1.5f, 0, 0}, {1, 0.5f, 0, 0}});
  f->FadeOut(1, nullptr);
  f->SetOpaque();
  EXPECT_FLOAT_EQ(Alpha(), 1) << "SetOpaque does not stop the fade";
  Frame();
  // One frame in, the curve is still close to its start of -0.5, which is held at 0.
  EXPECT_LT(Alpha(), 0.1f) << "the fade's next step overwrites the alpha";
  float lowest = 1, highest = 0;
  for (int i = 0; i < 70; ++i) {
    Frame();
    lowest = std::min(lowest, Alpha());
    highest = std::max(highest, Alpha());
  }
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, 1);
  // The peak above 1 must show as full cover, so the limit is reached and not merely respected.
  EXPECT_FLOAT_EQ(highest, 1);
}

TEST_F(ScreenFaderTest, OverloadsTakeTheirDefaultsFromTheFields) {
  ScreenFader* f = MakeFader(false);
  f->defaultFadeColor = Color{0, 1, 0, 1};
  f->duration = 0.25f;
  int calls = 0;
  f->FadeOut([&] { ++calls; });
  // 0.25 s are 15 frames: nothing may be reported after 14, and the callback must have come after
  // 17.
  Frames(14);
  EXPECT_EQ(calls, 0);
  Frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sprite->color(), (Color{0, 1, 0, 1}));
  f->FadeInFromWhite();
  EXPECT_EQ(sprite->color(), Color::White());
  Frames(20);
  EXPECT_FALSE(f->Ongoing());
  f->FadeIn(Color{0, 0, 1, 1});
  EXPECT_EQ(sprite->color(), (Color{0, 0, 1, 1}));
  f->FadeIn();
  EXPECT_EQ(sprite->color(), (Color{0, 1, 0, 1}));
  // Despite its name this form writes the colour as given, so an alpha of 0.5 leaves the cover
  // half transparent.
  f->SetOpaque(Color{1, 1, 0, 0.5f});
  EXPECT_EQ(sprite->color(), (Color{1, 1, 0, 0.5f})) << "the colour's own alpha";
  EXPECT_TRUE(Covered());
}

TEST_F(ScreenFaderTest, OverlayWithoutRenderersFailsWithItsErrorAndDoesNothing) {
  // Capturing has to begin before the component is added, because the object is active and the
  // creation step fails right inside AddComponent.
  LogCapture log;
  SceneObject* o = world().CreateObject("Bare");
  ScreenFader* f = o->AddComponent<ScreenFader>();
  EXPECT_EQ(log.Count("No overlay renderer defined", LogLevel::Error), 1)
      << "the creation step fails once";
  log.Clear();
  int calls = 0;
  f->FadeOut(0, [&] { ++calls; });
  EXPECT_EQ(log.Count("No overlay renderer defined", LogLevel::Error), 1);
  EXPECT_FALSE(f->Ongoing()) << "the failed call started nothing";
  Frames(10);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.Count("No overlay renderer defined", LogLevel::Error), 1);
  log.Clear();
  ScreenFader::Overlay none;
  EXPECT_FALSE(none.Enabled());
  EXPECT_EQ(none.Color(), Color{});
  none.SetAlpha(1);
  none.SetEnabled(true);
  none.SetColor(kRed);
  // The three come from Enabled(), Color() and SetAlpha(); SetEnabled() and SetColor() do nothing
  // without a message when there is no renderer.
  EXPECT_EQ(log.Count("No overlay renderer defined", LogLevel::Error), 3)
      << "reads and alpha writes only";
}

// From a scene file: a controller (order -100) that covers the screen in white during its own
// creation step, listed before the fader, still runs after the fader's creation step; and the
// configured overlay acts on both its renderers.
TEST_F(ScreenFaderTest, SceneFaderRunsItsCreationStepBeforeTheControllers) {
  struct Controller : Component {
    Ref<ScreenFader> screenFader;
    void OnCreate() override { screenFader->SetOpaque(Color::White()); }
    static void Reflect(TypeBuilder<Controller>& t) {
      t.Field("screenFader", &Controller::screenFader).Order(-100);
    }
  };
  RegisterComponent<Controller>("FaderTestController");
  content.Write("scenes/s.json", R"({"objects": [
    {"name": "Controller", "components": [{"type": "FaderTestController", "fields": {"screenFader": "#fader"}}]},
    {"id": "fader", "name": "Fader", "components": [{"type": "ScreenFader", "fields": {
       "defaultFadeColor": [0, 0, 1, 1], "duration": 1,
       "overlay": {"spriteRenderer": "#sprite", "uiImage": "#image"}}}]},
    {"id": "sprite", "name": "Sprite", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"id": "image", "name": "Image", "components": [{"type": "Image"}]}]}]})");
  LoadScene("s");
  auto* spriteR = Find("Sprite")->GetComponent<SpriteRenderer>();
  auto* image = Find("Image")->GetComponent<Image>();
  // White proves the order: a fader creation step that ran later would have overwritten it with
  // the default blue or cleared it.
  EXPECT_EQ(spriteR->color(), Color::White());
  EXPECT_EQ(image->color(), Color::White());
  EXPECT_TRUE(spriteR->enabled() && image->enabled());
  auto* f = Find("Fader")->GetComponent<ScreenFader>();
  f->FadeIn();
  Frames(70);
  EXPECT_FALSE(spriteR->enabled() || image->enabled());
  // The fade-in keeps its colour and lowers only the alpha, so blue remains on the renderer after
  // it is switched off.
  EXPECT_EQ(image->color(), (Color{0, 0, 1, 0}));
}

}  // namespace
