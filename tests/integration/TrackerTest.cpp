// Analytics events: the action names, the parameters of each form, and "Version" while the
// integration host exists.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "integration/Tracker.h"
#include "integration/Vilmo.h"

namespace {

using Tovana::Tracker;
using Params = engine::AnalyticsParameters;

// Sends events through the static Tracker calls and reads them back from a recording sink
// installed as the engine's analytics service. The engine's services own the sink, and sink_ is a
// plain pointer into it that is good as long as engine_ holds it. The destructor clears the static
// host pointer before the engine goes, so that one test's host cannot add a version to the events
// of the next.
class TrackerTest : public ::testing::Test {
 protected:
  TrackerTest() : engine_(engine::Engine::Options{}) {
    auto sink = std::make_unique<engine::RecordingAnalytics>();
    // Taken before the move, which leaves the local pointer empty.
    sink_ = sink.get();
    engine_.services().SetAnalytics(std::move(sink));
  }
  ~TrackerTest() override { Tovana::Vilmo::instance = nullptr; }

  engine::Engine engine_;
  engine::RecordingAnalytics* sink_;
};

TEST_F(TrackerTest, ActionsAndTheirParameters) {
  Tracker::Track(Tracker::Action::HOME_OPEN);
  Tracker::Track(Tracker::Action::SETTINGS_REGISTER);
  Tracker::Track("Custom");
  Tracker::Track("Custom", "pozn.");
  Tracker::Track("Custom", 3);
  Tracker::Track("Custom", 3, "pozn.");
  const auto& e = sink_->events();
  // Stops the test on a wrong count, before the entries are read by index.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].name, "HomeOpen");
  EXPECT_EQ(e[0].parameters, Params{});
  EXPECT_EQ(e[1].name, "SettingsRegister");
  EXPECT_EQ(e[2].parameters, Params{});
  EXPECT_EQ(e[3].parameters, (Params{{"Comment", "pozn."}}));
  // The level number is stored as text, 3 as "3".
  EXPECT_EQ(e[4].parameters, (Params{{"LevelId", "3"}}));
  EXPECT_EQ(e[5].parameters, (Params{{"LevelId", "3"}, {"Comment", "pozn."}}));
  const char* labels[] = {"HomeOpen",      "SettingsOpen",   "SettingsClose",
                          "SettingsLogin", "SettingsLogout", "SettingsRegister"};
  // Casting 0 to 5 ties each label to its enum number, so a reordered Action fails here.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Tracker::Label(static_cast<Tracker::Action>(i)), labels[i]);
  }
}

TEST_F(TrackerTest, EveryEventCarriesTheVersionWhileTheHostExists) {
  engine::SceneObject* o = engine_.world().CreateObject("host");
  auto* host = o->AddComponent<Tovana::Vilmo>();
  host->gameVersion = "2.1.0";
  Tovana::Vilmo::instance = host;
  Tracker::Track("Custom", 3, "pozn.");
  Tracker::Track(Tracker::Action::SETTINGS_OPEN);
  // The test does not reset Vilmo::instance itself: the event tracked after the host is gone must
  // lose "Version" all the same.
  engine_.world().Destroy(o);
  engine_.world().EndFrame();
  Tracker::Track(Tracker::Action::SETTINGS_CLOSE);
  const auto& e = sink_->events();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].parameters,
            (Params{{"LevelId", "3"}, {"Comment", "pozn."}, {"Version", "2.1.0"}}));
  EXPECT_EQ(e[1].parameters, (Params{{"Version", "2.1.0"}}));
  EXPECT_EQ(e[2].parameters, Params{});
}

}  // namespace
