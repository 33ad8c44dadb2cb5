// Pictures of the account menu in a window (SDL's offscreen driver): closed, open signed out, open
// with an error, signed in, and the parents' gate. Each picture is checked for what it must show;
// with PAIRS_SHOTS_DIR set they are also kept there for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "integration/LocalStorage.h"
#include "tests/app/desktop/Pictures.h"
#include "tests/settings/SettingsSupport.h"

namespace settingstest {
namespace {

// Share of the picture's pixels near this colour.
double ShareNear(const desktoptest::Picture& p, int r, int g, int b) {
  std::size_t near = 0;
  for (const engine::Color32& c : p.pixels)
    if (std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12) ++near;
  return p.pixels.empty() ? 0 : static_cast<double>(near) / static_cast<double>(p.pixels.size());
}

TEST(MenuPictures, EachStateOfTheMenuIsDrawn) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  testsupport::TempContent content;
  MakeContent(content);
  FakeClient client;
  Settings::SetClient(&client);
  FakeHost::publishInit = true;
  auto engine = testsupport::MakeGameEngine(1, content.dir());
  engine::RegisterComponent<FakeHost>("FakeHost");
  desktoptest::TempDir dir;

  // Each step runs once the menu has been still for a while, then asks for its picture.
  struct Step {
    const char* name;
    std::function<void()> act;
  };
  auto fill = [](const std::string& user, const std::string& password) {
    Interface::FormLogin::inputFieldUser->SetText(user);
    Interface::FormLogin::inputFieldPassword->SetText(password);
  };
  const std::vector<Step> steps = {
      {"menu_closed", [&] { client.AnswerCreateToken(ServiceStatus::OK); }},
      {"menu_open_signed_out", [&] { Settings::instance->ButtonMenuHandler(); }},
      {"menu_open_error",
       [&] {
         fill("Žofie", "špatné");
         Settings::instance->ButtonLoginHandler();
         client.AnswerGetStatus(ServiceStatus::OK);
         client.AnswerLogin(ServiceStatus::ERROR);
       }},
      {"menu_signed_in",
       [&] {
         fill("Žofie", "dobré");
         Settings::instance->ButtonLoginHandler();
         client.AnswerGetStatus(ServiceStatus::OK);
         client.AnswerLogin(ServiceStatus::OK);
         Settings::instance->ButtonMenuHandler();
       }},
      {"menu_gate",
       [&] {
         Settings::instance->ButtonLogoutHandler();
         Settings::instance->object()
             ->GetComponentInChildren<Tovana::Settings::ParentsGate>(true)
             ->Open();
       }},
  };
  std::size_t next = 0;
  long at = 60;
  engine->world().scenes().Load("1 Home");
  ProgramOptions o;
  o.frames = 60 * 30;
  DesktopSettings s;
  s.rememberSize = false;
  s.fixedStep = true;
  s.afterStep = [&](DesktopFrame& f) {
    if (f.frame < at || !Settings::instance) return;
    if (next == steps.size()) {
      f.quit = true;
      return;
    }
    steps[next].act();
    f.screenshotFile = dir.File(std::string(steps[next].name) + ".png");
    ++next;
    at = f.frame + 30;
  };
  ASSERT_EQ(RunDesktop(*engine, o, s), 0);
  ASSERT_EQ(next, steps.size());

  std::vector<desktoptest::Picture> shots;
  for (const Step& step : steps) {
    shots.push_back(desktoptest::LoadPicture(dir.File(std::string(step.name) + ".png")));
    ASSERT_FALSE(shots.back().empty()) << step.name;
    if (const char* keep = std::getenv("PAIRS_SHOTS_DIR"); keep && *keep)
      std::filesystem::copy_file(dir.File(std::string(step.name) + ".png"),
                                 std::filesystem::path(keep) / (std::string(step.name) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // Closed, the home screen shows through; open, the panel's colour covers most of it; the gate
  // darkens it under its card.
  EXPECT_LT(ShareNear(shots[0], 117, 181, 167), 0.05);
  for (int i : {1, 2, 3}) EXPECT_GT(ShareNear(shots[i], 117, 181, 167), 0.6) << steps[i].name;
  EXPECT_LT(ShareNear(shots[4], 117, 181, 167), 0.3);
  EXPECT_GT(ShareNear(shots[4], 255, 253, 247), 0.2);
  engine.reset();
  testsupport::ResetSystemState();
  Settings::SetClient(nullptr);
}

}  // namespace
}  // namespace settingstest
