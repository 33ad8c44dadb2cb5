// One card on the table: pops in when dealt, turns over with a lift-and-rotate animation whose
// picture switches half way, reports to the board, turns back after a delay, and flies to a
// discard pile when its pair has been found.
#pragma once

#include <memory>
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Render.h"
#include "engine/ui/Collider.h"
#include "game/GameConfig.h"

class Board;
class DiscardPile;

class Card final : public engine::Component, public engine::TapHandler {
 public:
  Card();

  std::shared_ptr<GameConfigSO> gameConfig;
  engine::Ref<engine::Transform> visualTransform;
  engine::Ref<engine::SpriteRenderer> visual;
  float dealPopDelayPerColumn = 0;
  float dealPopRandomRange = 0;
  float randomRotZ = 0;
  std::string flipSpriteSortingLayer;
  int flipSpriteSortingOrder = 10;
  float preFlipDelay = 0;
  float flipDuration = 0;
  engine::AnimationCurve flipProgression;
  float elevationAmount = 0.5f;
  engine::AnimationCurve elevation;
  engine::AnimationCurve parkingProgression;

  Board* GetBoard() const { return board_.get(); }
  const CardRef& CardDef() const { return cardDef_; }

  // Binds and scales the card and schedules its pop-in; boardPos is (column, row).
  void Initialize(Board* board, engine::Vec2 boardPos, CardRef cardDef);
  // A press and release on the card's collider.
  void OnTap() override;
  // Starts a turn without any check.
  void Flip();
  void DelayedFlipToBackFace();
  void CancelDelayAndFlipImmediate();
  void RemoveFromBoard();
  // Shows the front picture without turning.
  void DebugUncover();

  bool frontFacing() const { return frontFacing_; }
  bool flipping() const { return flipping_; }
  bool parking() const { return parking_; }
  bool flipPending() const { return flipPending_; }

  static void Reflect(engine::TypeBuilder<Card>& t);

 private:
  engine::Routine FlipRoutine();
  engine::Routine DelayedFlipRoutine(float delay);
  engine::Routine ParkingRoutine(engine::Vec3 target);

  bool frontFacing_ = false;
  bool flipping_ = false;
  bool parking_ = false;
  bool flipPending_ = false;
  engine::RoutineHandle delayedFlipCoroutine_;
  engine::Ref<Board> board_;
  CardRef cardDef_;
  // The pile at the flight's target, which keeps the card's picture when it lands (if the
  // target has one).
  engine::Ref<DiscardPile> parkingPile_;
};
