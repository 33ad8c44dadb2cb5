// A player without a mouse for the whole-game tests: the built-in player decides what it would
// tap, and this one gets there with the arrow keys over the keyboard's focus and chooses with
// the choose key, one key press (down, then up in the next frame) at a time. How a key reaches
// the frame is the caller's: straight into the frame's keys, or through a scripted controller.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/Autoplay.h"
#include "engine/core/World.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/FocusNavigation.h"

namespace keystest {

class KeysPlayer final {
 public:
  // Sets a key down or up for the coming frame.
  using KeySink = std::function<void(engine::Key, bool, engine::InputFrame&)>;
  using Destination = std::function<std::optional<engine::Vec2>()>;

  struct Keys {
    engine::Key choose = engine::Key::Return;
    // Pressed where the built-in player would tap at nothing the focus can reach (the jingle);
    // none: the player waits.
    std::optional<engine::Key> skip;
  };

  KeysPlayer(engine::Engine& engine, Autoplayer::Choice choice, KeySink sink, Keys keys)
      : engine_(engine), brain_(choice), sink_(std::move(sink)), keys_(keys) {}

  // The harness's input source: this frame's key, if any.
  void Act(engine::InputFrame& in) {
    if (up_) {
      sink_(*up_, false, in);
      up_.reset();
      return;
    }
    if (once_) {
      Press(*once_, in);
      once_.reset();
      return;
    }
    if (!goal_) {
      moves_ = 0;
      if (destination_) {
        goal_ = destination_();
      } else {
        engine::InputFrame taps;
        brain_.Act(engine_.world(), taps);
        for (const auto& b : taps.buttons)
          if (b.down) goal_ = b.position;
      }
      if (!goal_) return;
    }
    GoTowardsGoal(in);
  }

  // From now on heads for what `destination` gives (a screen point, or none yet) and chooses it
  // once, instead of what the built-in player would tap.
  void HeadFor(Destination destination) {
    destination_ = std::move(destination);
    goal_.reset();
  }
  // Presses this key once, before anything else.
  void PressOnce(engine::Key k) { once_ = k; }

  const Autoplayer& brain() const { return brain_; }
  // Targets chosen, and arrow presses made, so far.
  int chosen() const { return chosen_; }
  int moves() const { return totalMoves_; }
  // What went wrong on the way, if anything.
  const std::string& trouble() const { return trouble_; }

 private:
  void Press(engine::Key k, engine::InputFrame& in) {
    sink_(k, true, in);
    up_ = k;
  }

  void GoTowardsGoal(engine::InputFrame& in) {
    // A child playing by keys walks this far at most before the test calls it lost.
    constexpr int kMostMoves = 40;
    engine::FocusNavigator& focus = engine_.focus();
    if (!focus.shown()) {
      Press(engine::Key::Down, in);  // the first key only shows where the focus is
      return;
    }
    bool reachable = false;
    for (const engine::FocusTarget& t : engine::FindFocusTargets(engine_.world()))
      if (t.screenRect.Contains(*goal_)) reachable = true;
    if (!reachable) {
      goal_.reset();
      if (keys_.skip && !destination_) Press(*keys_.skip, in);
      return;
    }
    const engine::FocusTarget& at = focus.focused();
    if (at.valid() && at.screenRect.Contains(*goal_)) {
      Press(keys_.choose, in);
      ++chosen_;
      goal_.reset();
      destination_ = nullptr;
      return;
    }
    if (++moves_ > kMostMoves) {
      trouble_ = "the focus did not reach the point the player wanted";
      return;
    }
    ++totalMoves_;
    // The arrow whose step comes nearest to the goal, as a child looking at the screen would
    // choose; when none comes nearer, the one the goal lies most towards.
    const engine::Vec2 d = *goal_ - at.screenRect.center();
    engine::Key key = std::fabs(d.x) > std::fabs(d.y)
                          ? (d.x > 0 ? engine::Key::Right : engine::Key::Left)
                          : (d.y > 0 ? engine::Key::Up : engine::Key::Down);
    float best = engine::SqrLength(d);
    const auto targets = engine::FindFocusTargets(engine_.world());
    const std::pair<engine::Key, engine::Vec2> arrows[] = {{engine::Key::Left, {-1, 0}},
                                                           {engine::Key::Right, {1, 0}},
                                                           {engine::Key::Up, {0, 1}},
                                                           {engine::Key::Down, {0, -1}}};
    for (const auto& [k, dir] : arrows)
      if (const engine::FocusTarget* next = engine::FocusNeighbour(targets, at, dir)) {
        const float left = engine::SqrLength(*goal_ - next->screenRect.center());
        if (left < best) {
          best = left;
          key = k;
        }
      }
    Press(key, in);
  }

  engine::Engine& engine_;
  Autoplayer brain_;
  KeySink sink_;
  Keys keys_;
  std::optional<engine::Vec2> goal_;
  Destination destination_;
  std::optional<engine::Key> up_;
  std::optional<engine::Key> once_;
  int moves_ = 0;
  int totalMoves_ = 0;
  int chosen_ = 0;
  std::string trouble_;
};

}  // namespace keystest
