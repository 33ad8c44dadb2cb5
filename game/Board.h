// The card table and the referee of the game: deals the cards, collects the two cards of each
// pair, scores or passes the turn, moves the bear arms, and tells the game screen when the table
// is empty. BearArm is the animated arm of one player slot.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class Card;
class Game;

class BearArm final : public engine::Component {
 public:
  engine::Vec2 uncoverOffset;

  void OnCreate() override;
  // The arm jumps to the world origin and plays "deal".
  void Deal();
  // The arm plays "uncover" and jumps next to the card.
  void UncoverACard(Card* card);

  static void Reflect(engine::TypeBuilder<BearArm>& t);

 private:
  engine::Ref<engine::Animator> anim;
};

class Board final : public engine::Component {
 public:
  engine::Ref<Game> game;
  float initialTimeout = 0;
  float singleplayerOffsetY = 0;
  engine::Ref<engine::Transform> spDiscardAnchor;
  std::vector<engine::Ref<engine::Transform>> mpDiscardAnchor;
  std::vector<engine::Ref<BearArm>> bearArm;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  int DealDirection() const { return dealDirection_; }
  float CardScale() const { return cardScale_; }
  float Spacing() const { return spacing_; }
  bool ReadyToUncoverACard() const { return readyToPlay_ && uncoveredCardCouple_.size() < 2; }

  // Runs the start routine: deal, wait the initial timeout, then accept taps.
  void OnFirstFrame() override;
  void Deal();
  void CardBeingUncovered(Card* card);
  void CardBeingRemoved(Card* removedCard);
  // Every card shows its front picture without turning (a control bound in the scene).
  void TemporaryUncover();
  // Deactivates every card's object.
  void HideCards();

  // The cards still on the table, in deal order.
  std::vector<Card*> cards() const;

  static void Reflect(engine::TypeBuilder<Board>& t);

 private:
  engine::Routine OpenTable();
  void WarnAboutCardTiming(const Card& card, const std::string& templatePath) const;

  bool readyToPlay_ = false;
  std::vector<engine::Ref<Card>> cards_;
  std::vector<engine::Ref<Card>> uncoveredCardCouple_;
  int rows_ = 0;
  int cols_ = 0;
  int dealDirection_ = 1;
  float cardScale_ = 1;
  float spacing_ = 1;
};
