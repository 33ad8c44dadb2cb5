// Registration of the memory game's types.
#include "game/Register.h"

#include "game/Board.h"
#include "game/Card.h"
#include "game/Context.h"
#include "game/Dashboard.h"
#include "game/DiscardPile.h"
#include "game/Game.h"
#include "game/GameConfig.h"

// Makes the game's types known to the engine: the configuration and context types through
// functions of their own, then the scene components one by one. Each component is registered under
// a text equal to its class name, so renaming a class leaves its registered name unchanged until
// the text is edited too.
void RegisterGameTypes() {
  RegisterGameConfigTypes();
  RegisterContextTypes();
  engine::RegisterComponent<BearArm>("BearArm");
  engine::RegisterComponent<Board>("Board");
  engine::RegisterComponent<Card>("Card");
  engine::RegisterComponent<DiscardPile>("DiscardPile");
  engine::RegisterComponent<DashboardPlayer>("DashboardPlayer");
  engine::RegisterComponent<Dashboard>("Dashboard");
  engine::RegisterComponent<WaitingDim>("WaitingDim");
  engine::RegisterComponent<Game>("Game");
  engine::RegisterComponent<RandomVO>("RandomVO");
  engine::RegisterComponent<ClearedTableCheer>("ClearedTableCheer");
  engine::RegisterComponent<GameDevBuildOnly>("GameDevBuildOnly");
}
