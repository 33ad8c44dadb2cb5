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
  if (anim) anim->SetTrigger("deal");
}

void BearArm::UncoverACard(Card* card) {
  if (anim) anim->SetTrigger("uncover");
  transform().SetPosition(card->transform().position() + Vec3{uncoverOffset.x, uncoverOffset.y, 0});
}

void BearArm::Reflect(engine::TypeBuilder<BearArm>& t) { t.Field("uncoverOffset", &BearArm::uncoverOffset); }

// ---- Board ----

void Board::OnFirstFrame() { StartRoutine(OpenTable()); }

engine::Routine Board::OpenTable() {
  // The scene is content: a board without its game screen, configuration, cards or a valid table
  // is logged and left empty rather than followed into a crash.
  const GameConfigSO* config = game ? game->gameConfig.get() : nullptr;
  const size_t index = static_cast<size_t>(GameController::tableSetupIndex);
  if (!config || !config->cardDatabase || !config->cardDatabase->cardPrefab || index >= config->tableSetups.size() ||
      bearArm.size() < 2 || (GameController::gameType == GameController::GameType::Multiplayer && mpDiscardAnchor.size() < 2)) {
    engine::Log::Error("Board: the scene gives it no game screen with a configuration, card database, card template "
                       "and table setup, or not two bear arms and discard piles; no cards are dealt.");
    co_return;
  }
  const GameConfigSO::TableSetup& setup = config->tableSetups[index];
  const int count = setup.rows * setup.columns;
  // A table the cards cannot fill in pairs would leave a card without its partner, and a game
  // that never ends.
  if (setup.rows <= 0 || setup.columns < 2 || count % 2 != 0 ||
      config->cardDatabase->cards.size() < static_cast<size_t>(count / 2)) {
    engine::Log::Error(engine::Format(
        "Board: table setup {0} ({1} x {2}) cannot be dealt in pairs from {3} card definitions; no cards are dealt.",
        index, setup.columns, setup.rows, config->cardDatabase->cards.size()));
    co_return;
  }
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

void Board::Deal() {
  CardDatabaseSO& db = *game->gameConfig->cardDatabase;
  std::vector<CardRef> set = db.GetTableCardSet(rows_ * cols_);
  dealDirection_ = GameController::activePlayer == 1 ? 1 : -1;
  if (BearArm* arm = bearArm[static_cast<size_t>(1 - GameController::activePlayer)].get()) arm->Deal();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      Vec3 offset{(static_cast<float>(c) - static_cast<float>(cols_) * 0.5f + 0.5f) * spacing_,
                  (static_cast<float>(r) - static_cast<float>(rows_) * 0.5f + 0.5f) * spacing_, 0};
      auto [object, card] = PrefabUtils::InstantiatePrefab<Card>(*db.cardPrefab, &transform(),
                                                                 transform().position() + offset, engine::Quat{});
      if (!card) {
        engine::Log::Error("The card template has no Card component.");
        continue;
      }
      int pick = engine::Random::Range(0, static_cast<int>(set.size()));
      card->Initialize(this, {static_cast<float>(c), static_cast<float>(r)}, set[static_cast<size_t>(pick)]);
      set.erase(set.begin() + pick);
      cards_.emplace_back(card);
    }
  }
}

void Board::CardBeingUncovered(Card* card) {
  const int active = GameController::activePlayer;
  if (uncoveredCardCouple_.empty()) {
    CommonSound::PlayFX(card->CardDef()->pickupSoundSet.Random(true));
    // A new pair begins: the previous mismatch turns back now.
    for (Card* other : cards()) other->CancelDelayAndFlipImmediate();
  }
  if (BearArm* arm = bearArm[static_cast<size_t>(active)].get()) arm->UncoverACard(card);
  uncoveredCardCouple_.emplace_back(card);
  if (uncoveredCardCouple_.size() < 2) return;
  Card* first = uncoveredCardCouple_[0].get();
  Card* second = uncoveredCardCouple_[1].get();
  if (first && second && first->CardDef() == second->CardDef()) {
    CommonSound::PlayVO(card->CardDef()->matchingCoupleVOSet[static_cast<size_t>(active)].Random(true));
    (*GameController::score)[static_cast<size_t>(active)] += 1;
    first->RemoveFromBoard();
    second->RemoveFromBoard();
  } else {
    CommonSound::PlayVO(game->SoundDatabase()->notMatchingCoupleVOSet[static_cast<size_t>(active)].Random(true));
    if (first) first->DelayedFlipToBackFace();
    if (second) second->DelayedFlipToBackFace();
    GameController::SwitchActivePlayer();
  }
  uncoveredCardCouple_.clear();
  game->dashboard->UpdateVisualStates();
}

void Board::CardBeingRemoved(Card* removedCard) {
  cards_.erase(std::remove_if(cards_.begin(), cards_.end(),
                              [removedCard](const engine::Ref<Card>& c) { return !c || c.get() == removedCard; }),
               cards_.end());
  engine::Log::Info(std::to_string(cards_.size()) + " cards remaining on the board.");
  if (cards_.empty()) game->BoardCleared();
}

std::vector<Card*> Board::cards() const {
  std::vector<Card*> out;
  for (const auto& c : cards_)
    if (c) out.push_back(c.get());
  return out;
}

void Board::TemporaryUncover() {
  for (Card* c : cards()) c->DebugUncover();
}

void Board::HideCards() {
  for (Card* c : cards()) c->object()->SetActive(false);
}

void Board::Reflect(engine::TypeBuilder<Board>& t) {
  t.Field("game", &Board::game).Required()
      .Field("initialTimeout", &Board::initialTimeout)
      .Field("singleplayerOffsetY", &Board::singleplayerOffsetY)
      .Field("spDiscardAnchor", &Board::spDiscardAnchor).Required()
      .Field("mpDiscardAnchor", &Board::mpDiscardAnchor).Required()
      .Field("bearArm", &Board::bearArm).Required()
      .Op("TemporaryUncover", &Board::TemporaryUncover)
      .Op("HideCards", &Board::HideCards);
}
