// Helpers of the scene-flow tests: the real game headless, driven only through input (taps on the
// buttons and cards a child sees, keys), with the audio device's record and the log at hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/RecordingAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/Widgets.h"
#include "flow/Final.h"
#include "flow/Home.h"
#include "flow/Jingle.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/Game.h"
#include "tests/support/GameHarness.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/music/Music.h"

namespace flowtest {

// The game on the headless backend, with its log captured from before the first frame.
class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(1); }
  void TearDown() override {
    h_.reset();
    engine::Application::SetPlatform(engine::Platform::Desktop);
  }

  // A fresh run with this seed (the previous run, if any, ends first).
  void Begin(std::uint32_t seed) {
    h_.reset();
    log.Clear();
    engine::Application::SetPlatform(engine::Platform::Desktop);
    h_ = std::make_unique<testsupport::GameHarness>(seed);
  }

  testsupport::GameHarness& h() { return *h_; }
  engine::RecordingAudioDevice& audio() {
    return static_cast<engine::RecordingAudioDevice&>(h_->engine().audio());
  }
  std::string Scene() { return h_->Scene(); }

  // How often a scene's load has been logged.
  int Loads(const std::string& scene) const {
    return log.Count(
        engine::Format("Scene '{0}' loaded (build index {1}).", scene, BuildIndex(scene)));
  }
  static int BuildIndex(const std::string& scene) { return scene.empty() ? -1 : scene[0] - '0'; }
  int Clicks() { return audio().Count(engine::AudioEventKind::OneShot, "click"); }
  // The source of the long-lived music player.
  engine::AudioSource* MusicSource() {
    auto& music = KopLib::Music::Music::instance;
    return music ? music->object()->GetComponent<engine::AudioSource>() : nullptr;
  }

  // Steps until the condition holds; fails the test (and returns false) after maxSeconds.
  bool Until(const std::function<bool()>& done, float maxSeconds, const char* what) {
    bool ok = h_->Until(done, maxSeconds);
    EXPECT_TRUE(ok) << "waited " << maxSeconds << " s for: " << what;
    return ok;
  }
  bool UntilScene(const std::string& scene, float maxSeconds = 10) {
    return Until([&] { return Scene() == scene; }, maxSeconds, scene.c_str());
  }

  template <class T>
  T* Find() {
    return h_->Find<T>();
  }
  // The fader of the current screen.
  KopLib::ScreenFader::ScreenFader* Fader() { return h_->Find<KopLib::ScreenFader::ScreenFader>(); }
  bool FaderIdle() {
    auto* f = Fader();
    return f && !f->Ongoing();
  }
  bool WaitFaderIdle() {
    return Until([&] { return FaderIdle(); }, 3, "the fader to rest");
  }

  // A quick tap on a button, and the two frames in which it goes down and up (the click comes
  // with the release).
  void Tap(engine::Button* b) {
    ASSERT_NE(b, nullptr);
    h_->TapAt(b->transform());
    h_->Frames(2);
  }
  void Back() {
    h_->input().PressKey(engine::Key::Escape);
    h_->Frames(2);
  }

  // From the jingle's scene: skip it with a click and wait for the home menu at rest.
  void SkipJingleToHome() {
    h_->Start();
    h_->Seconds(0.3f);
    h_->input().Tap({10, 10});
    ASSERT_TRUE(UntilScene("1 Home", 1));
    ASSERT_TRUE(WaitFaderIdle());
  }

  // On the home menu at rest: play, then one or two players, then a table size.
  void ChooseOnHome(int players, int table) {
    Home* home = Find<Home>();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->state(), Home::State::Main);
    Tap(home->buttonPlay.get());
    h_->Seconds(0.3f);
    ASSERT_EQ(home->state(), Home::State::GameType);
    Tap(players == 2 ? home->buttonMultiplayer.get() : home->buttonSingleplayer.get());
    h_->Seconds(0.3f);
    ASSERT_EQ(home->state(), Home::State::TableSetup);
    engine::Button* tables[] = {home->buttonTableSmall.get(), home->buttonTableMedium.get(),
                                home->buttonTableLarge.get()};
    Tap(tables[table]);
  }

  // On the game screen: taps every pair, as a child who remembers every picture would, until
  // the result screen has loaded.
  void PlayOutGame() {
    ASSERT_TRUE(UntilScene("2 Game", 3));
    auto waitCard = [&](Card* c) {
      return Until([&] { return !c->flipping(); }, 3, "a card to turn");
    };
    for (int step = 0; step < 60 * 120 && Scene() == "2 Game"; ++step) {
      Board* board = Find<Board>();
      if (!board || !board->ReadyToUncoverACard() || !FaderIdle()) {
        h_->Step();
        continue;
      }
      Card* first = nullptr;
      Card* second = nullptr;
      for (Card* c : board->cards()) {
        if (c->frontFacing() || c->parking() || c->flipping()) continue;
        if (!first)
          first = c;
        else if (!second && c->CardDef() == first->CardDef())
          second = c;
      }
      if (!first || !second) {
        h_->Step();
        continue;
      }
      h_->TapAt(first->transform());
      h_->Frames(2);
      ASSERT_TRUE(waitCard(first));
      h_->TapAt(second->transform());
      h_->Frames(2);
      ASSERT_TRUE(waitCard(second));
    }
    ASSERT_TRUE(UntilScene("3 Final", 15));
  }

  engine::LogCapture log;

 private:
  std::unique_ptr<testsupport::GameHarness> h_;
};

}  // namespace flowtest
