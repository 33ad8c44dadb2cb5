// Configuration assets of the game.
#include "game/GameConfig.h"

#include <algorithm>

#include "toolkit/util/CollectionExtensions.h"

std::string CardSO::ID() const { return name().size() > 5 ? name().substr(5) : std::string(); }

void CardSO::Reflect(engine::TypeBuilder<CardSO>& t) {
  t.Field("visualFront", &CardSO::visualFront)
      .Field("pickupSoundSet", &CardSO::pickupSoundSet)
      .Field("matchingCoupleVOSet", &CardSO::matchingCoupleVOSet);
}

std::vector<CardRef> CardDatabaseSO::GetTableCardSet(int count) const {
  std::vector<CardRef> pool = cards;
  std::vector<CardRef> result;
  result.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  const float half = static_cast<float>(count) * 0.5f;
  for (int i = 0; static_cast<float>(i) < half; ++i) {
    CardRef card = CollectionExtensions::Random(pool);
    result.push_back(card);
    result.push_back(card);
    auto it = std::find(pool.begin(), pool.end(), card);
    if (it != pool.end()) pool.erase(it);
  }
  return result;
}

void CardDatabaseSO::Reflect(engine::TypeBuilder<CardDatabaseSO>& t) {
  t.Field("cardPrefab", &CardDatabaseSO::cardPrefab).Field("cards", &CardDatabaseSO::cards);
}

void SoundDatabaseSO::Reflect(engine::TypeBuilder<SoundDatabaseSO>& t) {
  t.Field("uiClick", &SoundDatabaseSO::uiClick)
      .Field("cardUncover", &SoundDatabaseSO::cardUncover)
      .Field("gameRandomBgVOSet", &SoundDatabaseSO::gameRandomBgVOSet)
      .Field("notMatchingCoupleVOSet", &SoundDatabaseSO::notMatchingCoupleVOSet)
      .Field("finalVOSet", &SoundDatabaseSO::finalVOSet);
}

void VisualDatabaseSO::Reflect(engine::TypeBuilder<VisualDatabaseSO>& t) {
  t.Field("cardBackVisual", &VisualDatabaseSO::cardBackVisual);
}

void GameConfigSO::TableSetup::Reflect(engine::TypeBuilder<TableSetup>& t) {
  t.Field("columns", &TableSetup::columns)
      .Field("rows", &TableSetup::rows)
      .Field("cardScale", &TableSetup::cardScale)
      .Field("spacing", &TableSetup::spacing);
}

void GameConfigSO::Reflect(engine::TypeBuilder<GameConfigSO>& t) {
  t.Field("backFaceFlipDelay", &GameConfigSO::backFaceFlipDelay)
      .Field("tableSetups", &GameConfigSO::tableSetups)
      .Field("cardDatabase", &GameConfigSO::cardDatabase)
      .Field("visualDatabase", &GameConfigSO::visualDatabase)
      .Field("soundDatabase", &GameConfigSO::soundDatabase);
}

void RegisterGameConfigTypes() {
  engine::RegisterRecord<AudioClipSet>("AudioClipSet");
  engine::RegisterRecord<GameConfigSO::TableSetup>("TableSetup");
  engine::RegisterAsset<CardSO>("CardSO");
  engine::RegisterAsset<CardDatabaseSO>("CardDatabaseSO");
  engine::RegisterAsset<SoundDatabaseSO>("SoundDatabaseSO");
  engine::RegisterAsset<VisualDatabaseSO>("VisualDatabaseSO");
  engine::RegisterAsset<GameConfigSO>("GameConfigSO");
}
