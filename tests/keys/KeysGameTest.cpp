// Whole games without a mouse, headless: from the jingle through the home menu, every table size
// and the result screen by the keyboard alone, and a game by a scripted game controller through
// SDL's game-controller API (d-pad and stick to move, A to choose, B as the back button).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Camera.h"
#include "flow/Final.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/GameController.h"
#include "tests/keys/KeysPlayer.h"
#include "tests/support/GameHarness.h"

#if PAIRS_HAVE_DESKTOP
#include <SDL.h>

#include "engine/backend/desktop/Gamepads.h"
#endif

namespace keystest {
namespace {

using engine::InputFrame;
using engine::Key;

// "pairs=K score=A:B" of a result line.
struct Result {
  int pairs = -1, a = -1, b = -1;
};
Result ParseResult(const std::string& line) {
  Result r;
  const auto p = line.find("pairs=");
  const auto s = line.find("score=");
  if (p != std::string::npos) r.pairs = std::stoi(line.substr(p + 6));
  if (s != std::string::npos) {
    r.a = std::stoi(line.substr(s + 6));
    r.b = std::stoi(line.substr(line.find(':', s) + 1));
  }
  return r;
}

// Where a child would press the result screen's home button.
std::optional<engine::Vec2> HomeButton(engine::World& world) {
  Final* final = world.FindFirst<Final>();
  engine::Camera* cam = engine::Camera::main();
  if (!final || !final->buttonHome || !cam) return std::nullopt;
  return cam->WorldToScreenPoint(final->buttonHome->transform().position());
}

class KeysGameTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(KeysGameTest, AWholeGameAndTheWayHomeByKeysAlone) {
  const auto [players, table] = GetParam();
  testsupport::GameHarness h(static_cast<std::uint32_t>(40 + table));
  bool pointerUsed = false;
  KeysPlayer player(h.engine(), {players, table, 1},
                    [](Key k, bool down, InputFrame& in) {
                      in.keys.push_back({k, down});
                    },
                    {Key::Return, Key::Space});
  std::size_t dealt = 0;
  h.input().SetInputSource([&](InputFrame& in) {
    if (Board* b = h.Find<Board>()) dealt = std::max(dealt, b->cards().size());
    player.Act(in);
    pointerUsed = pointerUsed || in.pointerMoved || !in.buttons.empty() || !in.touches.empty();
  });
  h.Start();
  ASSERT_TRUE(h.Until([&] { return player.brain().finished(); }, 240)) << player.trouble();
  EXPECT_EQ(player.trouble(), "");
  ASSERT_EQ(player.brain().results().size(), 1u);
  const Result r = ParseResult(player.brain().results()[0]);
  EXPECT_EQ(GameController::tableSetupIndex, table);
  EXPECT_EQ(static_cast<std::size_t>(r.pairs) * 2, dealt) << player.brain().results()[0];
  EXPECT_EQ(r.a + r.b, r.pairs) << "every pair found";
  if (players == 1) {
    EXPECT_EQ(r.b, 0);
  }
  // Three menu buttons and every card of the table, at least, were chosen by key.
  EXPECT_GE(player.chosen(), 3 + 2 * r.pairs);

  player.HeadFor([&] { return HomeButton(h.world()); });
  ASSERT_TRUE(h.Until([&] { return h.Scene() == "1 Home"; }, 10)) << player.trouble();
  EXPECT_FALSE(pointerUsed) << "the keys alone played";
}

INSTANTIATE_TEST_SUITE_P(EveryTable, KeysGameTest,
                         ::testing::Values(std::pair{1, 0}, std::pair{2, 1}, std::pair{1, 2}));

TEST(KeysGame, FoundCardsLeaveTheFocusToTheRest) {
  // Straight to a small table, the focus on a card: its pair found, the focus is on a card
  // still on the table.
  testsupport::GameHarness h(7);
  h.Load("2 Game");
  // Every card dealt is a target (a development build's buttons are targets too).
  auto cardTargets = [&] {
    std::size_t n = 0;
    for (const engine::FocusTarget& t : engine::FindFocusTargets(h.world()))
      if (t.collider) ++n;
    return n;
  };
  ASSERT_TRUE(h.Until([&] {
    Board* b = h.Find<Board>();
    return b && b->ReadyToUncoverACard() && cardTargets() == b->cards().size();
  }));
  h.input().PressKey(Key::Right);
  h.Frames(2);
  engine::FocusNavigator& focus = h.engine().focus();
  ASSERT_TRUE(focus.shown());
  Card* first = focus.focused().object->GetComponent<Card>();
  ASSERT_NE(first, nullptr);
  Card* twin = nullptr;
  for (Card* c : h.Find<Board>()->cards())
    if (c != first && c->CardDef() == first->CardDef()) twin = c;
  ASSERT_NE(twin, nullptr);
  h.input().PressKey(Key::Return);
  h.Frames(2);
  ASSERT_TRUE(h.Until([&] { return !first->flipping(); }, 3));
  EXPECT_TRUE(first->frontFacing()) << "Return turned the focused card";
  h.TapAt(twin->transform());  // its twin by a tap: the ring goes, the focus stays
  h.Frames(2);
  EXPECT_FALSE(focus.shown());
  engine::Ref<engine::SceneObject> gone = first->object();
  ASSERT_TRUE(h.Until([&] { return !gone; }, 5)) << "the found pair leaves the table";
  h.input().PressKey(Key::Left);
  h.Frames(2);
  ASSERT_TRUE(focus.shown());
  ASSERT_TRUE(focus.focused().valid());
  EXPECT_NE(focus.focused().object->GetComponent<Card>(), nullptr);
}

#if PAIRS_HAVE_DESKTOP
// A controller that SDL sees as a real one (a virtual joystick of the game-controller type),
// read through the desktop backend's Gamepads as a window would.
class ScriptedPad final {
 public:
  ScriptedPad() {
    std::string error;
    started_ = pads_.Start(&error);
    EXPECT_TRUE(started_) << error;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Scripted pad";
    index_ = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index_);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
  }
  ~ScriptedPad() { Unplug(); }
  void Unplug() {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    joystick_ = nullptr;
    index_ = -1;
  }
  bool ready() const { return started_ && joystick_ != nullptr; }
  SDL_Joystick* joystick() const { return joystick_; }
  int connected() const { return pads_.count(); }

  // Up and down with the stick, left and right with the d-pad, Return as A, Escape as B.
  void Set(Key k, bool down) {
    const Sint16 lean = down ? 32767 : 0;
    switch (k) {
      case Key::Up:
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(-lean));
        break;
      case Key::Down:
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, lean);
        break;
      case Key::Left:
        SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_LEFT, down);
        break;
      case Key::Right:
        SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, down);
        break;
      case Key::Return:
        SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, down);
        break;
      case Key::Escape:
        SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_B, down);
        break;
      default:
        ADD_FAILURE() << "no controller button for key " << static_cast<int>(k);
    }
  }
  // What SDL reports since the last call, as the window's poll hands it to the frame.
  void Poll(InputFrame& in) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads_.Handle(e, in);
  }

 private:
  engine::desktop::Gamepads pads_;
  bool started_ = false;
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST(GamepadGame, AWholeGameByAScriptedControllerAndBackWithB) {
  ScriptedPad pad;
  ASSERT_TRUE(pad.ready());
  testsupport::GameHarness h(23);
  bool otherInput = false;
  KeysPlayer player(h.engine(), {1, 1, 1}, [&](Key k, bool down, InputFrame&) { pad.Set(k, down); },
                    {Key::Return, std::nullopt});
  h.input().SetInputSource([&](InputFrame& in) {
    otherInput = otherInput || !in.keys.empty() || !in.buttons.empty() || in.pointerMoved;
    player.Act(in);
    pad.Poll(in);
  });
  h.Start();
  // No key skips the jingle: it plays to its end.
  ASSERT_TRUE(h.Until([&] { return player.brain().finished(); }, 240)) << player.trouble();
  EXPECT_EQ(pad.connected(), 1);
  EXPECT_EQ(player.trouble(), "");
  ASSERT_EQ(player.brain().results().size(), 1u);
  const Result r = ParseResult(player.brain().results()[0]);
  EXPECT_EQ(GameController::tableSetupIndex, 1);
  EXPECT_GT(r.pairs, 0);
  EXPECT_EQ(r.a, r.pairs) << "every pair found";
  EXPECT_GT(player.moves(), 0);

  player.PressOnce(Key::Escape);  // B on the result screen goes home
  ASSERT_TRUE(h.Until([&] { return h.Scene() == "1 Home"; }, 10));
  EXPECT_FALSE(otherInput) << "only the controller played";
}

TEST(GamepadGame, TheStickPressesOnceAcrossItsThresholdAndAnUnpluggedPadLetsGo) {
  ScriptedPad pad;
  ASSERT_TRUE(pad.ready());
  SDL_Joystick* j = pad.joystick();
  InputFrame in;
  pad.Poll(in);
  ASSERT_EQ(pad.connected(), 1);
  auto lean = [&](Sint16 x) {
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, x);
    InputFrame f;
    pad.Poll(f);
    return f.keys;
  };
  using Events = std::vector<InputFrame::KeyEvent>;
  auto same = [](const Events& a, const Events& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].key != b[i].key || a[i].down != b[i].down) return false;
    return true;
  };
  EXPECT_TRUE(same(lean(12000), {})) << "a little lean is nothing";
  EXPECT_TRUE(same(lean(20000), {{Key::Right, true}}));
  EXPECT_TRUE(same(lean(12000), {})) << "held until it comes back past the release point";
  EXPECT_TRUE(same(lean(5000), {{Key::Right, false}}));
  EXPECT_TRUE(same(lean(-30000), {{Key::Left, true}}));
  // The d-pad holds Left as well: the stick's return leaves it down.
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  InputFrame f;
  pad.Poll(f);
  EXPECT_TRUE(same(f.keys, {}));
  EXPECT_TRUE(same(lean(0), {}));
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  InputFrame g;
  pad.Poll(g);
  EXPECT_TRUE(same(g.keys, {{Key::Return, true}}));
  // Unplugged with A and the d-pad down: both keys come up, none stays held.
  pad.Unplug();
  InputFrame u;
  pad.Poll(u);
  EXPECT_EQ(pad.connected(), 0);
  std::set<std::pair<Key, bool>> released;
  for (const auto& k : u.keys) released.insert({k.key, k.down});
  EXPECT_EQ(released, (std::set<std::pair<Key, bool>>{{Key::Left, false}, {Key::Return, false}}));
  EXPECT_EQ(u.keys.size(), 2u);
}
#endif

}  // namespace
}  // namespace keystest
