// The startup jingle on the real startup scene: whether it plays, how it is skipped, and how it
// hands over to the home menu.
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/render/Render.h"
#include "tests/flow/FlowSupport.h"

namespace {

using engine::AudioEventKind;
using Tovana::Animation::Jingle;

class JingleTest : public flowtest::FlowTest {
 protected:
  int JinglePlays() { return audio().Count(AudioEventKind::Play, "jingle"); }
  int JingleStops() { return audio().Count(AudioEventKind::Stop, "jingle"); }
  engine::Animator* Logo() {
    Jingle* j = Find<Jingle>();
    return j ? j->animator.get() : nullptr;
  }
};

// A skip counts when the button, the key or the finger is let go, never when it goes down.
TEST_F(JingleTest, SkippedByAReleaseNotByAPress) {
  enum class Way { Mouse, Space, Touch };
  const struct {
    const char* name;
    Way way;
  } ways[] = {
      {"mouse button", Way::Mouse}, {"space key", Way::Space}, {"finger on a phone", Way::Touch}};
  const engine::Vec2 at{640, 360};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    Begin(5);
    if (w.way == Way::Touch) engine::Application::SetPlatform(engine::Platform::Android);
    h().Start();
    h().Seconds(0.5f);
    ASSERT_EQ(JinglePlays(), 1) << "the jingle has started after its 0.1 s";
    ASSERT_NE(Logo(), nullptr);
    EXPECT_EQ(Logo()->currentState(), "Jingle");

    // Down, and held for half a second.
    switch (w.way) {
      case Way::Mouse:
        h().input().Press(at);
        break;
      case Way::Space:
        h().input().KeyDown(engine::Key::Space);
        break;
      case Way::Touch:
        h().input().Touch(0, at, engine::TouchPhase::Began);
        break;
    }
    h().Step();
    for (int i = 0; i < 30; ++i) {
      if (w.way == Way::Touch) h().input().Touch(0, at, engine::TouchPhase::Stationary);
      h().Step();
    }
    ASSERT_EQ(Scene(), "0 Startup") << "a press does not skip";
    EXPECT_EQ(JingleStops(), 0);
    ASSERT_NE(Logo(), nullptr);
    EXPECT_TRUE(Logo()->IsPlaying());

    switch (w.way) {
      case Way::Mouse:
        h().input().Release(at);
        break;
      case Way::Space:
        h().input().KeyUp(engine::Key::Space);
        break;
      case Way::Touch:
        h().input().Touch(0, at, engine::TouchPhase::Ended);
        break;
    }
    engine::Animator* logo = Logo();
    h().Step();
    EXPECT_EQ(JingleStops(), 1) << "the release silences the jingle at once";
    EXPECT_FALSE(logo->IsPlaying());
    h().Step();
    EXPECT_EQ(Scene(), "1 Home");
    EXPECT_EQ(Loads("1 Home"), 1);
  }
}

TEST_F(JingleTest, SkipBeforeTheJingleStartsCancelsIt) {
  h().Start();
  Jingle* jingle = Find<Jingle>();
  ASSERT_NE(jingle, nullptr);
  EXPECT_TRUE(jingle->IsInvoking()) << "the start is waiting for its 0.1 s";
  h().input().Tap({10, 10});
  h().Frames(2);  // the release comes in the second of them, well within the 0.1 s
  EXPECT_FALSE(jingle->IsInvoking()) << "the skip cancelled the pending start";
  EXPECT_EQ(JinglePlays(), 0);
  ASSERT_TRUE(UntilScene("1 Home", 0.1f));
  h().Seconds(0.5f);
  EXPECT_EQ(JinglePlays(), 0) << "the jingle never started";
  EXPECT_EQ(Loads("1 Home"), 1);
}

// Whether the jingle plays by policy and platform; when it does not, the home menu loads on
// the frame after the first one.
TEST_F(JingleTest, PlaybackPolicy) {
  using P = Jingle::Playback;
  const struct {
    P playback;
    engine::Platform platform;
    bool plays;
  } cases[] = {
      {P::DISABLED, engine::Platform::Desktop, false},
      {P::DISABLED, engine::Platform::Android, false},
      {P::DEFAULT, engine::Platform::Editor, false},
      {P::DEFAULT, engine::Platform::Desktop, true},
      {P::DEFAULT, engine::Platform::Android, true},
      {P::ALWAYS, engine::Platform::Editor, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "playback " << static_cast<int>(c.playback)
                                      << ", platform " << static_cast<int>(c.platform));
    Begin(2);
    engine::Application::SetPlatform(c.platform);
    // The policy is set with the scene: set it after the scene's creation, before its first frame.
    h().world().scenes().AddLoadedListener(
        [this, &c](const engine::SceneInfo& s, engine::SceneLoadMode) {
          if (s.name == "0 Startup") Find<Jingle>()->playback = c.playback;
        });
    h().Start();
    h().Step();
    if (c.plays) {
      EXPECT_EQ(Scene(), "0 Startup");
      h().Seconds(0.2f);
      EXPECT_EQ(JinglePlays(), 1);
      ASSERT_NE(Logo(), nullptr);
      EXPECT_EQ(Logo()->currentState(), "Jingle");
    } else {
      EXPECT_EQ(Scene(), "1 Home") << "straight on to the home menu";
      EXPECT_EQ(JinglePlays(), 0);
      h().Seconds(0.5f);
      EXPECT_EQ(JinglePlays(), 0);
      EXPECT_EQ(Loads("1 Home"), 1);
    }
  }
}

TEST_F(JingleTest, EndOfTheAnimationLoadsHomeOnce) {
  h().Start();
  Jingle* jingle = Find<Jingle>();
  ASSERT_NE(jingle, nullptr);
  const float clipLength = 2.8f;  // the jingle animation, whose last key carries the end event
  h().Seconds(clipLength);
  EXPECT_EQ(Scene(), "0 Startup") << "the animation is still running";
  ASSERT_TRUE(UntilScene("1 Home", 0.5f));
  EXPECT_EQ(Loads("1 Home"), 1);
  h().Seconds(3);
  EXPECT_EQ(Scene(), "1 Home");
  EXPECT_EQ(Loads("1 Home"), 1) << "the end event loads the next scene exactly once";
  EXPECT_EQ(JinglePlays(), 1);
}

// Frame by frame through the whole jingle: the sun's rays stay inside the 16:9 picture (their
// tips are not cut at the top) and above the title, even as the rays and the letters overshoot.
TEST_F(JingleTest, TheSunsRaysStayOnScreenAndAboveTheTitle) {
  h().Start();
  Jingle* jingle = Find<Jingle>();
  ASSERT_NE(jingle, nullptr);
  engine::Transform* rays = nullptr;
  std::vector<engine::SpriteRenderer*> letters;
  for (engine::SpriteRenderer* r :
       jingle->object()->GetComponentsInChildren<engine::SpriteRenderer>()) {
    const std::string& name = r->object()->name();
    if (name == "Rays") rays = &r->transform();
    if (name.rfind("Letter", 0) == 0) letters.push_back(r);
  }
  ASSERT_NE(rays, nullptr);
  ASSERT_EQ(letters.size(), 6u);
  const engine::SpriteRenderer* raysSprite = rays->object()->GetComponent<engine::SpriteRenderer>();
  const float top = engine::Camera::main()->orthographicSize;
  for (int frame = 0; frame < 3 * 60 && Scene() == "0 Startup"; ++frame) {
    // The rays are a round picture: their reach is half the picture's width.
    const float reach = 0.5f * raysSprite->sprite()->worldSize().x * rays->lossyScale().x;
    const float centre = rays->position().y;
    EXPECT_LE(centre + reach, top) << "frame " << frame << ": the top rays are cut";
    for (const engine::SpriteRenderer* l : letters) {
      const float letterTop = l->transform().position().y +
                              0.5f * l->sprite()->worldSize().y * l->transform().lossyScale().y;
      if (l->transform().lossyScale().y > 0 && rays->lossyScale().x > 0) {
        EXPECT_LT(letterTop, centre - reach)
            << "frame " << frame << ": " << l->object()->name() << " on the rays";
      }
    }
    h().Step();
  }
}

}  // namespace
