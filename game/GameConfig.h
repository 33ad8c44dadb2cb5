// The configuration assets of the game: table sizes and timing, the card definitions with the
// card template, the shared card visuals, and the sounds and voice-overs.
#pragma once

#include <array>
#include <memory>
#include <optional>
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
  // Each definition once: a repeat in the file is dropped with a warning when it loads.
  std::vector<CardRef> cards;

  // Drops repeated definitions (a repeat adds no picture, but would let a table be dealt with
  // four or more cards of one picture) and warns about definitions that share one picture.
  void OnAfterLoad() override;

  // Pairs for a table of `count` cards: ceil(count / 2) definitions drawn without repetition,
  // each appended twice in draw order. The database's own list is not changed.
  std::vector<CardRef> GetTableCardSet(int count) const;

  static void Reflect(engine::TypeBuilder<CardDatabaseSO>& t);
};

class SoundDatabaseSO final : public engine::Asset {
 public:
  AudioClipRef uiClick;
  AudioClipRef cardUncover;
  // Optional effects beside the voices of a pair: a chime for a found pair and a sound for a
  // miss, played on the effects channel at pairSoundsVolume, under the voice.
  AudioClipRef matchSound;
  AudioClipRef missSound;
  float pairSoundsVolume = 1;
  AudioClipSet gameRandomBgVOSet;
  std::array<AudioClipSet, 2> notMatchingCoupleVOSet;  // by player slot
  std::array<AudioClipSet, 2> finalVOSet;              // by winner slot
  // Optional result voices that fit a tie and a one-player game better than a winner's line;
  // the result screen falls back to finalVOSet where a set is empty.
  AudioClipSet finalTieVOSet;
  AudioClipSet finalSingleplayerVOSet;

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

    // Beyond these a table is no game: cards too small to see or tap, every card on one spot,
    // one card higher than the screen (a card of the template's size is about a quarter of the
    // screen's height), or a table of two columns wider than the screen.
    static constexpr float kMinCardScale = 0.1f;
    static constexpr float kMaxCardScale = 4;
    static constexpr float kMinSpacing = 0.1f;
    static constexpr float kMaxSpacing = 16;

    // What keeps the table from being played with `definitions` card definitions: the field at
    // fault and why. The size is checked before it is multiplied, so no size overflows.
    struct Fault {
      std::string field;
      std::string why;
    };
    std::optional<Fault> Check(size_t definitions) const;
    // The number of cards of a table that Check accepts.
    int CardCount() const { return rows * columns; }

    static void Reflect(engine::TypeBuilder<TableSetup>& t);
  };

  float backFaceFlipDelay = 0;
  std::vector<TableSetup> tableSetups;
  std::shared_ptr<CardDatabaseSO> cardDatabase;
  std::shared_ptr<VisualDatabaseSO> visualDatabase;
  std::shared_ptr<SoundDatabaseSO> soundDatabase;

  // Names, with the file and the field, every table setup that cannot be played. The
  // configuration still loads: the other tables stay playable and the home menu's indices
  // unchanged; the board refuses such a table when it is chosen.
  void OnAfterLoad() override;

  static void Reflect(engine::TypeBuilder<GameConfigSO>& t);
};

// Registers the configuration types with the engine (once; later calls do nothing).
void RegisterGameConfigTypes();
