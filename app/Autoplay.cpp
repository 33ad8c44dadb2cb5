// The built-in player.
#include "app/Autoplay.h"

#include <cstdio>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "flow/BuildList.h"
#include "flow/Final.h"
#include "flow/Home.h"
#include "game/Board.h"
#include "game/Card.h"
#include "game/Game.h"
#include "game/GameController.h"
#include "toolkit/fader/ScreenFader.h"

namespace {
// Frames a child takes between two taps (at 60 frames a second).
constexpr int kThinkFrames = 12;

// A null button counts as not visible, so callers can pass a scene's button field without checking
// it first. Both tests matter: a button can be enabled itself while a parent object is switched
// off.
bool Visible(const engine::Button* b) {
  return b && b->object()->activeInHierarchy() && b->enabled();
}

// Cards and buttons carry world positions, but pointer input is in screen pixels, so each tap
// target passes through the main camera first.
engine::Vec2 ScreenPointOf(const engine::Transform& t) {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->WorldToScreenPoint(t.position()) : engine::Vec2{};
}

// A missing context or one without a fader counts as not fading. The three scene methods hold back
// their taps while this is true.
bool Fading(const Context* c) { return c && c->screenFader && c->screenFader->Ongoing(); }
}  // namespace

Autoplayer::Autoplayer(Choice choice) : choice_(choice) {}

// Sends only the press. The release is left for the next call of Act, so that press and release
// fall in different frames at the same point.
void Autoplayer::Tap(engine::InputFrame& input, engine::Vec2 px) {
  input.pointerMoved = true;
  input.pointerPosition = px;
  input.buttons.push_back({0, true, px});
  releasePending_ = true;
  releaseAt_ = px;
  waitFrames_ = kThinkFrames;
}

// The order of the steps matters. With a tap at frame 100, the release goes out at 101, frames 102
// to 113 use up the 12 waiting frames, and 114 is the first that can tap again.
void Autoplayer::Act(engine::World& world, engine::InputFrame& input) {
  if (releasePending_) {
    input.buttons.push_back({0, false, releaseAt_});
    // Returning here skips the counters below, so a frame that carries a release is not part of
    // sceneFrames_ or gameFrames_.
    releasePending_ = false;
    return;
  }
  const std::string scene = world.scenes().activeScene().name;
  if (scene != scene_) {
    scene_ = scene;
    sceneFrames_ = 0;
    // What was seen belongs to the cards of one game, so it is dropped on entering the next.
    // Clearing reported_ lets that game be reported in its turn.
    if (scene == SceneNames::kGame) {
      seen_.clear();
      reported_ = false;
      gameFrames_ = 0;
    }
    // Runs before the wait below, so a game is counted on arrival at the final scene, even while
    // the pause after the last tap still runs.
    if (scene == SceneNames::kFinal && !reported_) Report(world);
  }
  ++sceneFrames_;
  if (scene == SceneNames::kGame) ++gameFrames_;
  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  if (finished_) return;
  if (scene == SceneNames::kStartup) {
    // Half a second of the jingle, then a tap skips it.
    if (sceneFrames_ > 30) Tap(input, {10, 10});
  } else if (scene == SceneNames::kHome) {
    ActOnHome(world, input);
  } else if (scene == SceneNames::kGame) {
    ActOnGame(world, input);
  } else if (scene == SceneNames::kFinal) {
    ActOnFinal(world, input);
  }
}

void Autoplayer::ActOnHome(engine::World& world, engine::InputFrame& input) {
  Home* home = world.FindFirst<Home>();
  if (!home || Fading(home)) return;
  switch (home->state()) {
    case Home::State::Main:
      // Drawn on every pass through this state, and kept in members because the two later menu
      // states act on them. A given choice replaces the draw.
      players_ = choice_.players ? choice_.players : engine::Random::Range(1, 3);
      table_ = choice_.table >= 0 ? choice_.table : engine::Random::Range(0, 3);
      if (Visible(home->buttonPlay.get())) Tap(input, ScreenPointOf(home->buttonPlay->transform()));
      break;
    case Home::State::GameType: {
      engine::Button* b =
          players_ == 2 ? home->buttonMultiplayer.get() : home->buttonSingleplayer.get();
      if (Visible(b)) Tap(input, ScreenPointOf(b->transform()));
      break;
    }
    case Home::State::TableSetup: {
      engine::Button* b = table_ == 0   ? home->buttonTableSmall.get()
                          : table_ == 1 ? home->buttonTableMedium.get()
                                        : home->buttonTableLarge.get();
      if (Visible(b)) Tap(input, ScreenPointOf(b->transform()));
      break;
    }
    default:
      break;
  }
}

void Autoplayer::ActOnGame(engine::World& world, engine::InputFrame& input) {
  Game* game = world.FindFirst<Game>();
  Board* board = world.FindFirst<Board>();
  if (!game || !board || Fading(game) || game->timeoutAfterClearedOngoing()) return;
  std::vector<Card*> cards = board->cards();
  // Remember every picture that is showing.
  const void* back = game->gameConfig->visualDatabase->cardBackVisual.get();
  // Done before the check for turning cards below, so a picture that shows during a turn is
  // remembered too. The back is left out, or all face-down cards would seem to match.
  for (Card* c : cards) {
    const void* shown = c->visual ? c->visual->sprite().get() : nullptr;
    if (shown && shown != back) seen_[c] = shown;
  }
  // A face-up card that is waiting to turn back counts as down, because it no longer belongs to
  // the pair being opened. Parking cards go in neither list.
  std::vector<Card*> open, down;
  for (Card* c : cards) {
    if (c->flipping()) return;  // watch the card turn before the next tap
    if (c->parking()) continue;
    if (c->frontFacing() && !c->flipPending())
      open.push_back(c);
    else if (!c->frontFacing() || c->flipPending())
      down.push_back(c);
  }
  if (open.size() >= 2 || down.empty()) return;
  auto pictureOf = [&](Card* c) -> const void* {
    auto it = seen_.find(c);
    return it == seen_.end() ? nullptr : it->second;
  };
  auto notOpen = [&](Card* c) { return c->flipPending() || !c->frontFacing(); };
  Card* pick = nullptr;
  // One card is open, so look for its partner among the remembered pictures.
  if (open.size() == 1) {
    const void* wanted = pictureOf(open[0]);
    for (Card* c : down)
      if (c != open[0] && notOpen(c) && pictureOf(c) == wanted) pick = c;
  } else {
    // A pair already known goes first.
    for (size_t i = 0; i < down.size() && !pick; ++i)
      for (size_t j = i + 1; j < down.size() && !pick; ++j)
        if (pictureOf(down[i]) && pictureOf(down[i]) == pictureOf(down[j])) pick = down[i];
  }
  // Without a known match, turn a card whose picture is still unknown, which adds to what is
  // remembered.
  if (!pick)
    for (Card* c : down)
      if (!pictureOf(c) && (open.empty() || c != open[0])) {
        pick = c;
        break;
      }
  if (!pick) pick = down.front();
  // A waiting card turns back when the next pair starts; a tap on it is only a tap.
  if (pick->flipPending()) return;
  Tap(input, ScreenPointOf(pick->transform()));
}

void Autoplayer::ActOnFinal(engine::World& world, engine::InputFrame& input) {
  Final* final = world.FindFirst<Final>();
  if (!final || Fading(final)) return;
  // Report has already counted this game. With games = 1, gamesPlayed_ is 1 here, so the player
  // finishes and the replay button is not tapped.
  if (gamesPlayed_ >= choice_.games) {
    finished_ = true;
    return;
  }
  if (Visible(final->buttonReplay.get()))
    Tap(input, ScreenPointOf(final->buttonReplay->transform()));
}

void Autoplayer::Report(engine::World& world) {
  reported_ = true;
  ++gamesPlayed_;
  // Without a score object the line shows 0:0.
  int a = 0, b = 0;
  if (GameController::score) {
    a = (*GameController::score)[0];
    b = (*GameController::score)[1];
  }
  auto w = GameController::WinnerPlayer();
  int pairs = 0;
  if (Final* final = world.FindFirst<Final>(true); final && final->gameConfig) {
    const auto& setups = final->gameConfig->tableSetups;
    // A negative index becomes a huge size_t, fails the bounds test and leaves pairs at 0. A table
    // of 4 rows and 4 columns gives 8.
    size_t i = static_cast<size_t>(GameController::tableSetupIndex);
    if (i < setups.size()) pairs = setups[i].rows * setups[i].columns / 2;
  }
  int players = GameController::gameType == GameController::GameType::Multiplayer ? 2 : 1;
  char line[200];
  // snprintf cuts the line at the buffer's size instead of writing past it. The temporary string
  // of the winner lives until the call has returned.
  std::snprintf(line, sizeof line,
                "game %d: players=%d table=%d pairs=%d score=%d:%d winner=%s frames=%lld",
                gamesPlayed_, players, GameController::tableSetupIndex, pairs, a, b,
                w ? std::to_string(*w).c_str() : "none", static_cast<long long>(gameFrames_));
  results_.emplace_back(line);
  std::printf("%s\n", line);
  // Flushed at once, so that a program reading through a pipe sees each result when its game ends.
  std::fflush(stdout);
}
