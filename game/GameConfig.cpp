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

// What the game cannot run without is required, so a configuration missing it fails to load with
// its file named. Sounds may be absent: the channels play nothing for an absent clip; a card with
// no picture still pairs with its twin.
void CardDatabaseSO::Reflect(engine::TypeBuilder<CardDatabaseSO>& t) {
  t.Field("cardPrefab", &CardDatabaseSO::cardPrefab).Required().Field("cards", &CardDatabaseSO::cards).Required();
}

void SoundDatabaseSO::Reflect(engine::TypeBuilder<SoundDatabaseSO>& t) {
  t.Field("uiClick", &SoundDatabaseSO::uiClick)
      .Field("cardUncover", &SoundDatabaseSO::cardUncover)
      .Field("gameRandomBgVOSet", &SoundDatabaseSO::gameRandomBgVOSet)
      .Field("notMatchingCoupleVOSet", &SoundDatabaseSO::notMatchingCoupleVOSet)
      .Field("finalVOSet", &SoundDatabaseSO::finalVOSet);
}

void VisualDatabaseSO::Reflect(engine::TypeBuilder<VisualDatabaseSO>& t) {
  t.Field("cardBackVisual", &VisualDatabaseSO::cardBackVisual).Required();
}

void GameConfigSO::TableSetup::Reflect(engine::TypeBuilder<TableSetup>& t) {
  t.Field("columns", &TableSetup::columns)
      .Field("rows", &TableSetup::rows)
      .Field("cardScale", &TableSetup::cardScale)
      .Field("spacing", &TableSetup::spacing);
}

void GameConfigSO::Reflect(engine::TypeBuilder<GameConfigSO>& t) {
  t.Field("backFaceFlipDelay", &GameConfigSO::backFaceFlipDelay)
      .Field("tableSetups", &GameConfigSO::tableSetups).Required()
      .Field("cardDatabase", &GameConfigSO::cardDatabase).Required()
      .Field("visualDatabase", &GameConfigSO::visualDatabase).Required()
      .Field("soundDatabase", &GameConfigSO::soundDatabase).Required();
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
