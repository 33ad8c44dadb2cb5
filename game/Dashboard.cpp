// Score panels and the winner highlight.
#include "game/Dashboard.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiTweens.h"
#include "game/Game.h"
#include "game/GameController.h"

using engine::Ease;
using engine::Vec3;

void DashboardPlayer::UpdateVisualState() {
  // The slot comes from the scene: one outside the score's two slots has no score to show.
  if (playerIndex < 0 || playerIndex > 1) {
    if (!slotErrorLogged_)
      engine::Log::Error(
          engine::Format("DashboardPlayer '{0}': player slot {1} is neither 0 nor 1.",
                         object()->name(), playerIndex));
    slotErrorLogged_ = true;
    return;
  }
  const std::string s = std::to_string((*GameController::score)[static_cast<size_t>(playerIndex)]);
  if (s != lastScoreVal) {
    scoreValue->SetText(s);
    engine::Transform& tr = scoreValue->transform();
    tr.SetLocalScale(Vec3::One());
    engine::KillTweens(tr);
    engine::TweenPunchLocalScale(tr, {0.5f, 0.5f, 0.5f}, 0.5f, 0, 0);
    lastScoreVal = s;
  }
  const bool active = playerIndex == GameController::activePlayer;
  if (lastPlayerActiveVal && *lastPlayerActiveVal == active) return;
  if (active) {
    // A fade from a turn that ended less than its 0.25 s ago would otherwise run on and disable
    // the marker just shown.
    engine::KillTweens(activeTurnIndicator.get());
    activeTurnIndicator->SetEnabled(true);
    activeTurnIndicator->SetColor(engine::Color::White());
    for (engine::Transform* tr : {&activeTurnIndicator->transform(), &visual->transform()}) {
      tr->SetLocalScale(Vec3::One());
      engine::KillTweens(*tr);
      engine::TweenPunchLocalScale(*tr, {0.1f, 0.1f, 0.1f}, 0.5f, 0, 0);
    }
  } else {
    engine::TweenLocalScale(activeTurnIndicator->transform(), {1.15f, 1.15f, 1.15f}, 0.25f);
    engine::Ref<engine::Image> marker = activeTurnIndicator;
    engine::TweenColorAlpha(activeTurnIndicator.get(), 0, 0.25f)
        .SetEase(Ease::OutCubic)
        .OnComplete([marker] {
          if (marker) marker->SetEnabled(false);
        });
  }
  lastPlayerActiveVal = active;
}

void DashboardPlayer::Hide(float duration, float preDelay) {
  auto fade = [&](engine::Graphic* g) {
    engine::TweenColorAlpha(g, 0, duration).SetDelay(preDelay).SetEase(Ease::InOutCubic);
  };
  fade(scoreValue.get());
  fade(visual.get());
  // Whatever else the scene puts on the panel (an avatar, a frame) fades with it, so that the
  // whole panel goes. The turn marker is left to its own fade, which the turn state drives.
  for (engine::Graphic* g : object()->GetComponentsInChildren<engine::Graphic>(true))
    if (g != scoreValue.get() && g != visual.get() && g != activeTurnIndicator.get()) fade(g);
}

void DashboardPlayer::CenterHorizontally(float duration, float preDelay) {
  engine::TweenMoveX(transform(), 0, duration).SetDelay(preDelay).SetEase(Ease::InOutCubic);
  engine::TweenPunchLocalRotation(visual->transform(), {0, 0, -15}, 0.5f, 5, 10)
      .SetDelay(duration * 0.85f);
}

void DashboardPlayer::Reflect(engine::TypeBuilder<DashboardPlayer>& t) {
  t.Field("scoreValue", &DashboardPlayer::scoreValue)
      .Required()
      .Field("activeTurnIndicator", &DashboardPlayer::activeTurnIndicator)
      .Required()
      .Field("visual", &DashboardPlayer::visual)
      .Required()
      .Field("playerIndex", &DashboardPlayer::playerIndex);
}

void WaitingDim::OnFrame() {
  if (!player) return;
  const int active = GameController::activePlayer;
  const bool waiting = (active == 0 || active == 1) && active != player->playerIndex;
  const float target = waiting ? 1.0f : 0.0f;
  if (amount_ == target) return;
  const float stepAmount = duration > 0 ? engine::Time::deltaTime() / duration : 1;
  amount_ = target > amount_ ? std::min(target, amount_ + stepAmount)
                             : std::max(target, amount_ - stepAmount);
  Apply();
}

void WaitingDim::Apply() {
  // The panel's pictures, as authored; the dark score text keeps its colour (dimming it would
  // only darken it), and the turn marker is the dashboard's.
  if (!collected_) {
    collected_ = true;
    for (engine::Graphic* g : player->object()->GetComponentsInChildren<engine::Graphic>(true))
      if (g != player->activeTurnIndicator.get() && g != player->scoreValue.get())
        pictures_.push_back({g, g->color()});
  }
  for (const auto& [ref, base] : pictures_) {
    engine::Graphic* g = ref.get();
    if (!g) continue;
    auto dim = [&](float authored, float d) { return authored * (1 + (d - 1) * amount_); };
    g->SetColor(
        {dim(base.r, dimColor.r), dim(base.g, dimColor.g), dim(base.b, dimColor.b), g->color().a});
  }
}

void WaitingDim::Reflect(engine::TypeBuilder<WaitingDim>& t) {
  t.Field("player", &WaitingDim::player)
      .Required()
      .Field("dimColor", &WaitingDim::dimColor)
      .Field("duration", &WaitingDim::duration);
}

void Dashboard::UpdateLayout() {
  const bool show = GameController::gameType == GameController::GameType::Multiplayer;
  for (auto& p : dashboardPlayer)
    if (p) p->object()->SetActive(show);
}

void Dashboard::UpdateVisualStates() {
  for (auto& p : dashboardPlayer)
    if (p) p->UpdateVisualState();
}

void Dashboard::WinnerHighlight() {
  const float t = game->timeoutAfterCleared;
  engine::TweenMoveY(transform(), 0.15f, t * 0.5f).SetEase(Ease::InOutCubic);
  if (auto w = GameController::WinnerPlayer()) {
    dashboardPlayer[static_cast<size_t>(1 - *w)]->Hide(t * 0.5f, 0);
    dashboardPlayer[static_cast<size_t>(*w)]->CenterHorizontally(t * 0.5f, 0);
  }
}

void Dashboard::Reflect(engine::TypeBuilder<Dashboard>& t) {
  t.Field("game", &Dashboard::game)
      .Required()
      .Field("dashboardPlayer", &Dashboard::dashboardPlayer)
      .Required();
}
