// The built-in player of --autoplay: it looks at the screen as a child would (which buttons are
// shown, where the cards lie, which pictures it has seen turned up) and acts only through input,
// tapping buttons and cards. It remembers every picture it has seen, plays the chosen number of
// games and prints one line per finished game.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
class World;
}
class Card;

class Autoplayer final {
 public:
  struct Choice {
    int players = 0;  // 1 or 2; 0: a random choice per game
    int table = -1;   // 0, 1 or 2; -1: a random choice per game
    int games = 1;
  };
  explicit Autoplayer(Choice choice);

  // Looks at the world and adds this frame's taps to `input`. Called before every frame.
  void Act(engine::World& world, engine::InputFrame& input);
  // True once the chosen number of games has been played and reported.
  bool finished() const { return finished_; }
  int gamesPlayed() const { return gamesPlayed_; }
  // The result lines printed so far.
  const std::vector<std::string>& results() const { return results_; }

 private:
  void Tap(engine::InputFrame& input, engine::Vec2 pixels);
  void ActOnHome(engine::World& world, engine::InputFrame& input);
  void ActOnGame(engine::World& world, engine::InputFrame& input);
  void ActOnFinal(engine::World& world, engine::InputFrame& input);
  void Report(engine::World& world);

  Choice choice_;
  int players_ = 1;
  int table_ = 0;
  std::string scene_;
  std::int64_t sceneFrames_ = 0;
  std::int64_t gameFrames_ = 0;
  int waitFrames_ = 0;  // frames to let pass before the next tap (a child is not instant)
  bool releasePending_ = false;
  engine::Vec2 releaseAt_;
  // What the player has seen: the picture of each card it saw face up, by card object.
  std::map<const void*, const void*> seen_;
  int gamesPlayed_ = 0;
  bool reported_ = false;
  bool finished_ = false;
  std::vector<std::string> results_;
};
