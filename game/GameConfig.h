// The configuration assets of the game: table sizes and timing, the card definitions with the
// card template, the shared card visuals, and the sounds and voice-overs.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Reflection.h"
#include "engine/draw/Texture.h"
#include "game/VariationSet.h"

using SpriteRef = std::shared_ptr<engine::Sprite>;

// One card picture with its sounds. Two cards match when they carry the same CardSO object.
class CardSO final : public engine::Asset {
 public:
  SpriteRef visualFront;
  AudioClipSet pickupSoundSet;
  std::array<AudioClipSet, 2> matchingCoupleVOSet;  // by player slot

  // The asset's name without its first five characters ("card_dog" -> "dog").
  std::string ID() const;
  // The platform's two serialisation callbacks: nothing to do before writing or after reading.
  void OnBeforeSerialize() {}
  void OnAfterDeserialize() {}
  void OnAfterLoad() override { OnAfterDeserialize(); }

  static void Reflect(engine::TypeBuilder<CardSO>& t);
};
using CardRef = std::shared_ptr<CardSO>;

class CardDatabaseSO final : public engine::Asset {
 public:
  std::shared_ptr<engine::Prefab> cardPrefab;
  std::vector<CardRef> cards;

  // Pairs for a table of `count` cards: ceil(count / 2) definitions drawn without repetition,
  // each appended twice in draw order. The database's own list is not changed.
  std::vector<CardRef> GetTableCardSet(int count) const;

  static void Reflect(engine::TypeBuilder<CardDatabaseSO>& t);
};

class SoundDatabaseSO final : public engine::Asset {
 public:
  AudioClipRef uiClick;
  AudioClipRef cardUncover;
  AudioClipSet gameRandomBgVOSet;
  std::array<AudioClipSet, 2> notMatchingCoupleVOSet;  // by player slot
  std::array<AudioClipSet, 2> finalVOSet;              // by winner slot

  static void Reflect(engine::TypeBuilder<SoundDatabaseSO>& t);
};

class VisualDatabaseSO final : public engine::Asset {
 public:
  SpriteRef cardBackVisual;
  static void Reflect(engine::TypeBuilder<VisualDatabaseSO>& t);
};

class GameConfigSO final : public engine::Asset {
 public:
  struct TableSetup {
    int columns = 0;
    int rows = 0;
    float cardScale = 1;
    float spacing = 1;
    static void Reflect(engine::TypeBuilder<TableSetup>& t);
  };

  float backFaceFlipDelay = 0;
  std::vector<TableSetup> tableSetups;
  std::shared_ptr<CardDatabaseSO> cardDatabase;
  std::shared_ptr<VisualDatabaseSO> visualDatabase;
  std::shared_ptr<SoundDatabaseSO> soundDatabase;

  static void Reflect(engine::TypeBuilder<GameConfigSO>& t);
};

// Registers the configuration types with the engine (once; later calls do nothing).
void RegisterGameConfigTypes();
