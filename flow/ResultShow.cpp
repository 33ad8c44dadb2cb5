// The outcome on the result screen.
#include "flow/ResultShow.h"

#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "game/GameController.h"

// Turns the game's scores into one of three result layouts. On the first frame ResultShow reads
// the score and the winner from GameController, settles the outcome, activates the group that fits
// and hides the others, then fills that group's panels through Show. The panels take their
// pictures by slot from the ResultShow passed to them. References left unset are skipped, so the
// rest of a layout still appears.
void ResultPanel::Show(const ResultShow& show, int slot, int pairs) {
  // Slot 1 picks index 1 and any other value index 0, which keeps the index inside the two-element
  // arrays.
  const size_t s = slot == 1 ? 1 : 0;
  if (visual && show.panelSprites[s]) visual->SetSprite(show.panelSprites[s]);
  if (avatar && show.avatarSprites[s]) avatar->SetSprite(show.avatarSprites[s]);
  if (score) score->SetText(std::to_string(pairs));
}

void ResultPanel::Reflect(engine::TypeBuilder<ResultPanel>& t) {
  t.Field("visual", &ResultPanel::visual)
      .Field("avatar", &ResultPanel::avatar)
      .Field("score", &ResultPanel::score);
}

void ResultShow::OnFirstFrame() {
  using GameType = GameController::GameType;
  const std::array<int32_t, 2> score = GameController::score.value_or(std::array<int32_t, 2>{0, 0});
  const std::optional<int32_t> w = GameController::WinnerPlayer();
  // Tested before the winner, so a one-player game is Solo even when WinnerPlayer names a slot.
  if (GameController::gameType == GameType::Singleplayer)
    outcome_ = Outcome::Solo;
  else if (w)
    outcome_ = Outcome::Win;
  else
    outcome_ = Outcome::Tie;
  if (winGroup) winGroup->SetActive(outcome_ == Outcome::Win);
  if (tieGroup) tieGroup->SetActive(outcome_ == Outcome::Tie);
  if (soloGroup) soloGroup->SetActive(outcome_ == Outcome::Solo);
  switch (*outcome_) {
    case Outcome::Win: {
      // With slots 0 and 1, the other player is 1 minus the winner: 0 gives 1, and 1 gives 0.
      const int first = *w, second = 1 - *w;
      if (winner) winner->Show(*this, first, score[static_cast<size_t>(first)]);
      if (runnerUp) {
        runnerUp->Show(*this, second, score[static_cast<size_t>(second)]);
        engine::Vec3 p = runnerUp->transform().localPosition();
        // Keeps the authored distance and sets only the side: an x of 300 becomes -300 for slot 0
        // and stays 300 for slot 1.
        p.x = second == 0 ? -std::fabs(p.x) : std::fabs(p.x);
        runnerUp->transform().SetLocalPosition(p);
      }
      break;
    }
    case Outcome::Tie:
      for (int slot = 0; slot < 2; ++slot)
        if (tie[static_cast<size_t>(slot)])
          tie[static_cast<size_t>(slot)]->Show(*this, slot, score[static_cast<size_t>(slot)]);
      break;
    case Outcome::Solo:
      // A child playing alone is the child, whichever slot the game gave them: their avatar,
      // and every pair found.
      if (solo) solo->Show(*this, 0, score[0] + score[1]);
      break;
  }
}

void ResultShow::Reflect(engine::TypeBuilder<ResultShow>& t) {
  t.Field("panelSprites", &ResultShow::panelSprites)
      .Field("avatarSprites", &ResultShow::avatarSprites)
      .Field("winGroup", &ResultShow::winGroup)
      .Field("winner", &ResultShow::winner)
      .Field("runnerUp", &ResultShow::runnerUp)
      .Field("tieGroup", &ResultShow::tieGroup)
      .Field("tie", &ResultShow::tie)
      .Field("soloGroup", &ResultShow::soloGroup)
      .Field("solo", &ResultShow::solo);
}
