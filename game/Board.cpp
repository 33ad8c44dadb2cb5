// The table: deal, pair evaluation, scoring, turn passing, the cleared table.
#include "game/Board.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/Card.h"
#include "game/Dashboard.h"
#include "game/Game.h"
#include "game/GameController.h"
#include "toolkit/sound/CommonSound.h"
#include "toolkit/util/PrefabUtils.h"

using engine::Vec3;
using KopLib::CommonSound::CommonSound;

// ---- BearArm ----

void BearArm::OnCreate() { anim = GetComponent<engine::Animator>(); }

void BearArm::Deal() {
  transform().SetPosition({0, 0, 0});
  // Without an animator the arm still moves; only the animation is skipped.
  if (anim) anim->SetTrigger("deal");
}

void BearArm::UncoverACard(Card* card) {
  if (anim) anim->SetTrigger("uncover");
  // The offset has no depth part, so the arm takes the card's own z.
  transform().SetPosition(card->transform().position() + Vec3{uncoverOffset.x, uncoverOffset.y, 0});
}

void BearArm::Reflect(engine::TypeBuilder<BearArm>& t) {
  t.Field("uncoverOffset", &BearArm::uncoverOffset);
}

// ---- Board ----

void Board::OnFirstFrame() { StartRoutine(OpenTable()); }

// Copies the chosen setup into the board's fields before dealing, because Deal and each card's
// Initialize read them from there. readyToPlay_ turns true only after the final wait, so every
// early exit leaves the board closed to taps.
engine::Routine Board::OpenTable() {
  // The scene is content: a board without its game screen, configuration, cards or a valid table
  // is logged and left empty rather than followed into a crash.
  const GameConfigSO* config = game ? game->gameConfig.get() : nullptr;
  // A negative index would wrap to a huge unsigned value, so the one upper-bound test below
  // rejects it too.
  const size_t index = static_cast<size_t>(GameController::tableSetupIndex);
  // The tests run left to right, so each pointer is proved before the next is reached through it.
  // Two arms are needed because the active player's number, 0 or 1, indexes them; discard piles
  // are indexed that way only in multiplayer.
  if (!config || !config->cardDatabase || !config->cardDatabase->cardPrefab ||
      index >= config->tableSetups.size() || bearArm.size() < 2 ||
      (GameController::gameType == GameController::GameType::Multiplayer &&
       mpDiscardAnchor.size() < 2)) {
    engine::Log::Error(
        "Board: the scene gives it no game screen with a configuration, card database, card "
        "template and table setup, or not two bear arms and discard piles; no cards are dealt.");
    co_return;
  }
  const GameConfigSO::TableSetup& setup = config->tableSetups[index];
  // A table the cards cannot fill in pairs would leave a card without its partner, and a game
  // that never ends; one of cards too small, too large or on one spot cannot be played.
  if (auto fault = setup.Check(config->cardDatabase->cards.size())) {
    engine::Log::Error(
        engine::Format("Board: table setup {0}: {1}; no cards are dealt.", index, fault->why));
    co_return;
  }
  // The shift must come before the deal, which places the cards from the board's position at that
  // moment.
  if (GameController::gameType == GameController::GameType::Singleplayer)
    transform().SetPosition(transform().position() + Vec3{0, singleplayerOffsetY, 0});
  rows_ = setup.rows;
  cols_ = setup.columns;
  cardScale_ = setup.cardScale;
  spacing_ = setup.spacing;
  Deal();
  co_await engine::WaitForSeconds(initialTimeout);
  readyToPlay_ = true;
}

// Fills the grid row by row, drawing a random definition for each cell from a set made for exactly
// rows times columns cards. The grid size, spacing and card scale must already be set.
void Board::Deal() {
  CardDatabaseSO& db = *game->gameConfig->cardDatabase;
  std::vector<CardRef> set = db.GetTableCardSet(rows_ * cols_);
  bool templateChecked = false;
  // Set before any card is initialised, since a card reads it to time its pop-in: with -1 the last
  // column appears first.
  dealDirection_ = GameController::activePlayer == 1 ? 1 : -1;
  // The player who is not on turn deals: when player 0 is active, arm 1 moves.
  if (BearArm* arm = bearArm[static_cast<size_t>(1 - GameController::activePlayer)].get())
    arm->Deal();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      // Centres the grid on the board. Four columns at spacing 2 land at x = -3, -1, 1 and 3; the
      // half step keeps even and odd counts symmetric.
      Vec3 offset{(static_cast<float>(c) - static_cast<float>(cols_) * 0.5f + 0.5f) * spacing_,
                  (static_cast<float>(r) - static_cast<float>(rows_) * 0.5f + 0.5f) * spacing_, 0};
      auto [object, card] = PrefabUtils::InstantiatePrefab<Card>(
          *db.cardPrefab, &transform(), transform().position() + offset, engine::Quat{});
      if (!card) {
        engine::Log::Error("The card template has no Card component.");
        continue;
      }
      // All cards share one template, so checking the first is enough and a bad value is logged
      // once, not per card.
      if (!templateChecked) WarnAboutCardTiming(*card, db.cardPrefab->path());
      templateChecked = true;
      // Drawing without putting back: the pick is erased below, so each definition is dealt as
      // often as the set holds it and the partners stay complete.
      int pick = engine::Random::Range(0, static_cast<int>(set.size()));
      card->Initialize(this, {static_cast<float>(c), static_cast<float>(r)},
                       set[static_cast<size_t>(pick)]);
      set.erase(set.begin() + pick);
      cards_.emplace_back(card);
    }
  }
}

// The card's timing comes from its template, which only the deal sees instantiated. Both faults
// leave the game as it is (a turn of no time is allowed, and a turn back may start early), but
// a child would not see the pictures, so the content is named.
void Board::WarnAboutCardTiming(const Card& card, const std::string& templatePath) const {
  // The negated comparison also catches NaN, which a plain "<= 0" would let through.
  if (!(card.flipDuration > 0)) {
    engine::Log::Warning(
        engine::Format("Content warning in {0}: Card > flipDuration: a turn of {1} s never shows "
                       "the card's picture.",
                       templatePath, card.flipDuration));
  } else if (game->gameConfig->backFaceFlipDelay <= card.flipDuration) {
    // The delay starts as the second card begins its turn, so the picture rests in view only for
    // the difference: a 1.5 s delay and a 0.4 s turn leave about 1.1 s.
    engine::Log::Warning(
        engine::Format("Content warning in {0}: backFaceFlipDelay: {1} s does not outlast a card's "
                       "turn of {2} s ({3}), so a missed pair turns back before it is seen.",
                       game->gameConfig->path(), game->gameConfig->backFaceFlipDelay,
                       card.flipDuration, templatePath));
  }
}

// Called by a card that is about to turn face up, before its animation starts. The first card of a
// pair is only remembered; the second settles the result at once, while it is still turning.
void Board::CardBeingUncovered(Card* card) {
  const int active = GameController::activePlayer;
  if (uncoveredCardCouple_.empty()) {
    CommonSound::PlayFX(card->CardDef()->pickupSoundSet.Random(true));
    // A new pair begins: the previous mismatch turns back now.
    for (Card* other : cards()) other->CancelDelayAndFlipImmediate();
  }
  // The arm is chosen before the result, because a miss changes the active player further down.
  if (BearArm* arm = bearArm[static_cast<size_t>(active)].get()) arm->UncoverACard(card);
  uncoveredCardCouple_.emplace_back(card);
  if (uncoveredCardCouple_.size() < 2) return;
  Card* first = uncoveredCardCouple_[0].get();
  Card* second = uncoveredCardCouple_[1].get();
  const SoundDatabaseSO& sounds = *game->SoundDatabase();
  // Cards match by sharing a definition. The references are tested first because a card's object
  // may be gone by now.
  if (first && second && first->CardDef() == second->CardDef()) {
    CommonSound::PlayFX(sounds.matchSound, sounds.pairSoundsVolume);
    CommonSound::PlayVO(
        card->CardDef()->matchingCoupleVOSet[static_cast<size_t>(active)].Random(true));
    (*GameController::score)[static_cast<size_t>(active)] += 1;
    // A match keeps the turn, so the discard pile that each card looks up here belongs to the
    // player who scored.
    first->RemoveFromBoard();
    second->RemoveFromBoard();
  } else {
    CommonSound::PlayFX(sounds.missSound, sounds.pairSoundsVolume);
    CommonSound::PlayVO(
        game->SoundDatabase()->notMatchingCoupleVOSet[static_cast<size_t>(active)].Random(true));
    if (first) first->DelayedFlipToBackFace();
    if (second) second->DelayedFlipToBackFace();
    // Switched only after the voice line, which is picked for the player who missed.
    GameController::SwitchActivePlayer();
  }
  // Emptying the couple lets a new pair begin while these two cards are still turning or flying
  // away.
  uncoveredCardCouple_.clear();
  // Comes last so that the dashboard sees both the new score and the new active player.
  game->dashboard->UpdateVisualStates();
}

// A card calls this at the end of its flight, just before it is destroyed, so the table counts as
// cleared when the last card lands, not when the last pair is found: the count goes 2, 1, 0. Dead
// references are swept out in the same pass.
void Board::CardBeingRemoved(Card* removedCard) {
  cards_.erase(std::remove_if(cards_.begin(), cards_.end(),
                              [removedCard](const engine::Ref<Card>& c) {
                                return !c || c.get() == removedCard;
                              }),
               cards_.end());
  engine::Log::Info(std::to_string(cards_.size()) + " cards remaining on the board.");
  if (cards_.empty()) game->BoardCleared();
}

// Builds a new list on each call, so a caller's loop is not disturbed when cards_ changes. The
// pointers are good only until a card is destroyed, so they should not be kept.
std::vector<Card*> Board::cards() const {
  std::vector<Card*> out;
  for (const auto& c : cards_)
    if (c) out.push_back(c.get());
  return out;
}

// Only the pictures change: the cards still count as face down and can be tapped.
void Board::TemporaryUncover() {
  for (Card* c : cards()) c->DebugUncover();
}

// Hidden cards stay in cards_, so this does not count as clearing the table.
void Board::HideCards() {
  for (Card* c : cards()) c->object()->SetActive(false);
}

void Board::Reflect(engine::TypeBuilder<Board>& t) {
  t.Field("game", &Board::game)
      .Required()
      .Field("initialTimeout", &Board::initialTimeout)
      .Field("singleplayerOffsetY", &Board::singleplayerOffsetY)
      .Field("spDiscardAnchor", &Board::spDiscardAnchor)
      .Required()
      .Field("mpDiscardAnchor", &Board::mpDiscardAnchor)
      .Required()
      .Field("bearArm", &Board::bearArm)
      .Required()
      .Op("TemporaryUncover", &Board::TemporaryUncover)
      .Op("HideCards", &Board::HideCards);
}
