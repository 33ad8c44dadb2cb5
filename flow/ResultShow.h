// The outcome of the game on the result screen, so that a child sees who won: after a two-player
// win the winner's panel large (with its crown and stars, authored in the scene) and the other
// one small on its own side; after a tie both panels side by side, equal; after a one-player game
// the child's panel with the pairs found. Each outcome is a group authored in the scene; the one
// that fits is shown on the first frame, the others are hidden.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Texture.h"
#include "engine/ui/Widgets.h"

class ResultShow;

// One score panel: the slot's picture, its avatar and its score.
class ResultPanel final : public engine::Component {
 public:
  engine::Ref<engine::Image> visual;
  engine::Ref<engine::Image> avatar;
  engine::Ref<engine::Text> score;

  // Shows the pictures of `slot` and the number of pairs.
  void Show(const ResultShow& show, int slot, int pairs);

  static void Reflect(engine::TypeBuilder<ResultPanel>& t);
};

class ResultShow final : public engine::Component {
 public:
  enum class Outcome { Win, Tie, Solo };

  // The pictures of each player slot, as the game screen's panels show them.
  std::array<std::shared_ptr<engine::Sprite>, 2> panelSprites;
  std::array<std::shared_ptr<engine::Sprite>, 2> avatarSprites;
  engine::Ref<engine::SceneObject> winGroup;
  engine::Ref<ResultPanel> winner;
  // Authored on the right; moved to the left when slot 0 comes second, so each slot keeps the
  // side it had on the game screen.
  engine::Ref<ResultPanel> runnerUp;
  engine::Ref<engine::SceneObject> tieGroup;
  std::array<engine::Ref<ResultPanel>, 2> tie;  // by slot
  engine::Ref<engine::SceneObject> soloGroup;
  engine::Ref<ResultPanel> solo;

  // After the result screen's own first frame, which makes the scores of a scene opened on its
  // own.
  void OnFirstFrame() override;
  // The outcome shown; none before the first frame.
  std::optional<Outcome> outcome() const { return outcome_; }

  static void Reflect(engine::TypeBuilder<ResultShow>& t);

 private:
  std::optional<Outcome> outcome_;
};
