// One card: pop-in, taps, turns, the wait before turning back, and the flight to a discard pile.
#include "game/Card.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "game/Board.h"
#include "game/DiscardPile.h"
#include "game/Game.h"
#include "game/GameController.h"
#include "toolkit/sound/CommonSound.h"
#include "toolkit/util/AnimationCurveUtils.h"

using engine::Quat;
using engine::Routine;
using engine::Vec3;

// Default curves for a template that sets none, both evaluated over progress from 0 to 1.
// parkingProgression is given no default here.
Card::Card()
    : flipProgression(std::vector<engine::Keyframe>{{0, 0, 0, 0}, {1, 1, 0, 0}}),
      elevation(AnimationCurveUtils::RiseAndFall01()) {}

// Called by the board right after it creates the card, with its scale, column count and deal
// direction already set.
void Card::Initialize(Board* board, engine::Vec2 boardPos, CardRef cardDef) {
  board_ = board;
  cardDef_ = std::move(cardDef);
  float s = board->CardScale();
  // The table's scale sits on the card's own transform; pop-in, turns and flight animate the local
  // scale of visualTransform instead, so the two never overwrite each other.
  transform().SetLocalScale({s, s, s});
  visualTransform->SetLocalRotation(
      Quat::Euler(0, 0, engine::Random::Range(-randomRotZ, randomRotZ)));
  float f = boardPos.x / static_cast<float>(board->Cols() - 1);
  // Mirrors the order for the other dealer: in a row of four, column 1 goes from 1/3 to 2/3.
  if (board->DealDirection() != 1) f = 1 - f;
  visualTransform->SetLocalScale({0, 0, 0});
  // The per-column value is the wait of the farthest column, not the step between neighbours: at
  // 0.6 s, four columns start 0.2 s apart, plus the random part.
  float delay = f * dealPopDelayPerColumn + engine::Random::Range(0.0f, dealPopRandomRange);
  engine::NewSequence().AppendInterval(delay).Append(
      engine::TweenLocalScale(*visualTransform, Vec3::One(), 0.25f).SetEase(engine::Ease::OutBack));
}

// A card that is turning, waiting to turn back, leaving or already face up ignores taps. The board
// then has its say: it refuses until the deal has settled.
void Card::OnTap() {
  if (flipping_ || parking_ || flipPending_ || frontFacing_) return;
  if (!board_ || !board_->ReadyToUncoverACard()) return;
  Flip();
}

// Turns the card to its other side with no check of its own; callers must see that no turn is
// under way.
void Card::Flip() { StartRoutine(FlipRoutine()); }

Routine Card::FlipRoutine() {
  // Both flags change before the first wait, so a second tap during preFlipDelay is refused.
  flipping_ = true;
  frontFacing_ = !frontFacing_;
  bool switched = false;
  co_await engine::WaitForSeconds(preFlipDelay);
  if (frontFacing_) {
    // Reported before the turn is animated, so the board's verdict, and the waits it starts, count
    // from the beginning of the turn.
    board_->CardBeingUncovered(this);
    KopLib::CommonSound::CommonSound::PlayFX(gameConfig->soundDatabase->cardUncover);
  }
  // Remembered so that the card can be drawn on its turning layer and then put back where it was.
  const std::string layer = visual->sortingLayerName();
  const int order = visual->sortingOrder();
  visual->SetSortingLayerName(flipSpriteSortingLayer);
  visual->SetSortingOrder(flipSpriteSortingOrder);

  const Quat start = visualTransform->rotation();
  Quat target = start * Quat::AngleAxis(180, {0, 1, 0});
  Vec3 euler = target.EulerAngles();
  // The tilt is drawn anew, so the card comes to rest at a slightly different angle after each
  // turn.
  euler.z = engine::Random::Range(-randomRotZ, randomRotZ);
  target = Quat::Euler(euler);
  const Vec3 startScale = visualTransform->localScale();
  float t = 0;
  while (t <= flipDuration) {
    // A turn of no duration stays at its start for its one frame: 0 / 0 is no progress.
    float p = flipDuration > 0 ? t / flipDuration : 0;
    visualTransform->SetLocalRotation(
        engine::Nlerp(start, target, engine::Clamp01(flipProgression.Evaluate(p))));
    visualTransform->SetLocalScale(startScale +
                                   Vec3::One() * (elevationAmount * elevation.Evaluate(p)));
    // The picture changes once, on the first frame at or past the middle, when an even progression
    // has the card nearly edge-on. For a 0.4 s turn that is the first frame with t at 0.2 or more.
    if (!switched && p >= 0.5f) {
      switched = true;
      visual->SetSprite(frontFacing_ ? cardDef_->visualFront
                                     : gameConfig->visualDatabase->cardBackVisual);
      // The half turn mirrors the face-up picture; the flag mirrors it back.
      visual->SetFlipX(frontFacing_);
    }
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
  }
  visual->SetSortingLayerName(layer);
  visual->SetSortingOrder(order);
  visualTransform->SetLocalRotation(target);
  visualTransform->SetLocalScale(startScale);
  // Cleared last, so taps and early turn-backs are refused until the card is at rest.
  flipping_ = false;
}

void Card::DelayedFlipToBackFace() {
  // The handle is kept so that a new pair can cut the wait short.
  delayedFlipCoroutine_ =
      StartRoutine(DelayedFlipRoutine(board_->game->gameConfig->backFaceFlipDelay));
}

Routine Card::DelayedFlipRoutine(float delay) {
  flipPending_ = true;
  co_await engine::WaitForSeconds(delay);
  // Cleared before the turn, so a later cancel finds nothing pending and cannot turn the card a
  // second time.
  flipPending_ = false;
  Flip();
}

// Acts only on a card at rest that is waiting to turn back; one still turning keeps its wait. The
// waiting routine must be stopped first, or it would later turn the card face up again.
void Card::CancelDelayAndFlipImmediate() {
  if (!flipPending_ || flipping_) return;
  StopRoutine(delayedFlipCoroutine_);
  flipPending_ = false;
  Flip();
}

// parking_ is never reset, so the card takes no more taps. The pile is chosen now, while the
// scoring player is still active. Without an anchor the card rises and falls in place and no pile
// receives it.
void Card::RemoveFromBoard() {
  parking_ = true;
  engine::Transform* anchor =
      GameController::gameType == GameController::GameType::Multiplayer
          ? board_->mpDiscardAnchor[static_cast<size_t>(GameController::activePlayer)].get()
          : board_->spDiscardAnchor.get();
  parkingPile_ = anchor ? anchor->object()->GetComponent<DiscardPile>() : nullptr;
  StartRoutine(ParkingRoutine(anchor ? anchor->position() : visualTransform->position()));
}

Routine Card::ParkingRoutine(Vec3 target) {
  // Waits about one turn, because the pair's second card is told to leave just as its own turn
  // begins. Start position and scale are read only afterwards.
  co_await engine::WaitForSeconds(flipDuration);
  visual->SetSortingOrder(visual->sortingOrder() + 1);
  const Vec3 start = visualTransform->position();
  const Vec3 startScale = visualTransform->localScale();
  float t = 0;
  while (t <= flipDuration) {
    // A turn of no duration stays at its start for its one frame: 0 / 0 is no progress.
    float p = flipDuration > 0 ? t / flipDuration : 0;
    visualTransform->SetPosition(
        engine::Lerp(start, target, engine::Clamp01(parkingProgression.Evaluate(p))));
    visualTransform->SetLocalScale(startScale +
                                   Vec3::One() * (elevationAmount * elevation.Evaluate(p)));
    co_await engine::NextFrame();
    t += engine::Time::deltaTime();
  }
  // The exact end of the flight, as every frame-by-frame animation ends.
  visualTransform->SetPosition(target);
  visualTransform->SetLocalScale(startScale);
  // The order matters: the pile takes what it needs while the card still exists, the board then
  // forgets the card and may declare the table cleared, and only then is the object destroyed.
  if (DiscardPile* pile = parkingPile_.get()) pile->Receive(*this);
  board_->CardBeingRemoved(this);
  engine::World::Current().Destroy(object());
}

// The card is not turned, so the picture needs no mirroring and the card's facing state stays as
// it was.
void Card::DebugUncover() { visual->SetSprite(cardDef_->visualFront); }

void Card::Reflect(engine::TypeBuilder<Card>& t) {
  t.Field("gameConfig", &Card::gameConfig)
      .Required()
      .Field("visualTransform", &Card::visualTransform)
      .Required()
      .Field("visual", &Card::visual)
      .Required()
      .Field("dealPopDelayPerColumn", &Card::dealPopDelayPerColumn)
      .Field("dealPopRandomRange", &Card::dealPopRandomRange)
      .Field("randomRotZ", &Card::randomRotZ)
      .Field("flipSpriteSortingLayer", &Card::flipSpriteSortingLayer)
      .Field("flipSpriteSortingOrder", &Card::flipSpriteSortingOrder)
      .Field("preFlipDelay", &Card::preFlipDelay)
      .Field("flipDuration", &Card::flipDuration)
      .Field("flipProgression", &Card::flipProgression)
      .Field("elevationAmount", &Card::elevationAmount)
      .Field("elevation", &Card::elevation)
      .Field("parkingProgression", &Card::parkingProgression)
      .Op("Flip", &Card::Flip)
      .Op("DebugUncover", &Card::DebugUncover);
}
