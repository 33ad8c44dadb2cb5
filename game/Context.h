// The base of the screen controllers (Home, Game, Final): the scene's game configuration, its
// full-screen fader and the sound database, and the back action the scene's back-button
// watcher calls.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "game/GameConfig.h"
#include "toolkit/fader/ScreenFader.h"

// What a screen does when the back button is pressed.
class IContext {
 public:
  virtual ~IContext() = default;
  virtual void AndroidBackButtonDown() = 0;
};

// Derived controllers register with `t.Base<Context>()` (the fields gameConfig and screenFader,
// and the operation AndroidBackButtonDown that the scene binds its back-button watcher's event
// to) and `.Order(Context::kExecutionOrder)`: after the fader's creation step (order -200,
// since a controller may cover the screen in its own creation step) and before the other
// components of its scene (the game screen's first frame comes before the board's). Call
// RegisterContextTypes() before registering a derived type, so that Base<Context>() finds it.
class Context : public engine::Component, public IContext {
 public:
  static constexpr int kExecutionOrder = -100;

  // Set with the scene and not changed afterwards.
  std::shared_ptr<GameConfigSO> gameConfig;
  engine::Ref<KopLib::ScreenFader::ScreenFader> screenFader;

  // The very object held in gameConfig->soundDatabase (null without a configuration).
  std::shared_ptr<SoundDatabaseSO> SoundDatabase() const {
    return gameConfig ? gameConfig->soundDatabase : nullptr;
  }

  void AndroidBackButtonDown() override = 0;

  static void Reflect(engine::TypeBuilder<Context>& t);
};

// Registers Context (and the configuration and fader types its fields refer to). Once; later
// calls do nothing.
void RegisterContextTypes();
