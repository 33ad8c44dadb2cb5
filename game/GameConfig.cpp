// Configuration assets of the game.
#include "game/GameConfig.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Log.h"
#include "toolkit/util/CollectionExtensions.h"

// Drops the first five characters of the asset name, so "abcdeXY" gives "XY". A name of five
// characters or fewer gives an empty ID.
std::string CardSO::ID() const { return name().size() > 5 ? name().substr(5) : std::string(); }

void CardSO::Reflect(engine::TypeBuilder<CardSO>& t) {
  t.Field("visualFront", &CardSO::visualFront)
      .Field("pickupSoundSet", &CardSO::pickupSoundSet)
      .Field("matchingCoupleVOSet", &CardSO::matchingCoupleVOSet);
}

// Draws definitions without putting them back and adds each one twice. A count of 12 makes six
// draws; an odd count is rounded up, so 5 makes three draws and returns 6 cards, and zero or less
// returns none. There must be at least half as many definitions as cards.
std::vector<CardRef> CardDatabaseSO::GetTableCardSet(int count) const {
  // A copy, because drawn cards are erased from it; the asset's own list must stay whole for the
  // next table.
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
  // The two cards of a pair still lie side by side here: nothing in this method shuffles them.
  return result;
}

// Keeps the first listing of each definition, in the original order. A repeated one could be drawn
// twice by GetTableCardSet, putting four matching cards on the table, and would inflate the number
// of definitions that TableSetup::Check is given.
void CardDatabaseSO::OnAfterLoad() {
  std::vector<CardRef> distinct;
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardRef& card = cards[i];
    auto same = std::find(distinct.begin(), distinct.end(), card);
    if (same != distinct.end()) {
      engine::Log::Warning(engine::Format(
          "Content warning in {0}: cards[{1}]: '{2}' is listed before; it counts once.", path(), i,
          card->path()));
      continue;
    }
    // Two definitions of one picture do not match each other, yet look alike.
    for (const CardRef& other : distinct)
      if (card->visualFront && card->visualFront == other->visualFront)
        engine::Log::Warning(
            engine::Format("Content warning in {0}: cards[{1}]: '{2}' shows the picture of '{3}'.",
                           path(), i, card->path(), other->path()));
    // A shared picture brings a warning but no removal, so such a card is still dealt.
    distinct.push_back(card);
  }
  cards = std::move(distinct);
}

// What the game cannot run without is required, so a configuration missing it fails to load with
// its file named. Sounds may be absent: the channels play nothing for an absent clip; a card with
// no picture still pairs with its twin.
void CardDatabaseSO::Reflect(engine::TypeBuilder<CardDatabaseSO>& t) {
  t.Field("cardPrefab", &CardDatabaseSO::cardPrefab)
      .Required()
      .Field("cards", &CardDatabaseSO::cards)
      .Required();
}

void SoundDatabaseSO::Reflect(engine::TypeBuilder<SoundDatabaseSO>& t) {
  t.Field("uiClick", &SoundDatabaseSO::uiClick)
      .Field("cardUncover", &SoundDatabaseSO::cardUncover)
      .Field("matchSound", &SoundDatabaseSO::matchSound)
      .Field("missSound", &SoundDatabaseSO::missSound)
      .Field("pairSoundsVolume", &SoundDatabaseSO::pairSoundsVolume)
      .Field("gameRandomBgVOSet", &SoundDatabaseSO::gameRandomBgVOSet)
      .Field("notMatchingCoupleVOSet", &SoundDatabaseSO::notMatchingCoupleVOSet)
      .Field("finalVOSet", &SoundDatabaseSO::finalVOSet)
      .Field("finalTieVOSet", &SoundDatabaseSO::finalTieVOSet)
      .Field("finalSingleplayerVOSet", &SoundDatabaseSO::finalSingleplayerVOSet);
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

// Returns the first fault found, in the order size, scale, spacing, or nullopt for a playable
// table; a setup with several faults reports just one of them.
std::optional<GameConfigSO::TableSetup::Fault> GameConfigSO::TableSetup::Check(
    size_t definitions) const {
  // Every card needs its partner, and the deal's pop-in divides by columns - 1. The most cards
  // the definitions can fill is bounded first, so rows x columns is only formed once it fits.
  const std::uint64_t fillable =
      std::min<std::uint64_t>(2 * static_cast<std::uint64_t>(definitions), INT32_MAX);
  // The order of the tests matters: ruling out small and negative values first keeps the division
  // and the unsigned conversions valid, and CardCount comes last, when the product is known to
  // fit. With 10 definitions 20 cards can be filled, so at 4 columns the limit is 20 / 4 = 5 rows:
  // 4 x 5 passes and 4 x 6 fails. 3 x 3 is within the limit but fails as an odd count.
  if (rows <= 0 || columns < 2 ||
      static_cast<std::uint64_t>(rows) > fillable / static_cast<std::uint64_t>(columns) ||
      CardCount() % 2 != 0)
    return Fault{
        "columns, rows",
        engine::Format("{0} x {1} cards cannot be dealt in pairs from {2} card definitions",
                       columns, rows, definitions)};
  // Written so that a value that is not a number fails too.
  if (!(cardScale >= kMinCardScale && cardScale <= kMaxCardScale))
    return Fault{"cardScale", engine::Format("a card scale of {0} lies outside {1} to {2}",
                                             cardScale, kMinCardScale, kMaxCardScale)};
  if (!(spacing >= kMinSpacing && spacing <= kMaxSpacing))
    return Fault{"spacing", engine::Format("a spacing of {0} lies outside {1} to {2}", spacing,
                                           kMinSpacing, kMaxSpacing)};
  return std::nullopt;
}

void GameConfigSO::OnAfterLoad() {
  // Without a card database the count is zero, and every setup is then reported under "columns,
  // rows".
  const size_t definitions = cardDatabase ? cardDatabase->cards.size() : 0;
  // A faulty setup is logged but stays in the list, so the indexes of the other tables do not
  // shift.
  for (size_t i = 0; i < tableSetups.size(); ++i)
    if (auto fault = tableSetups[i].Check(definitions))
      engine::Log::Error(engine::Format(
          "Content error in {0}: tableSetups[{1}] > {2}: {3}; this table cannot be played.", path(),
          i, fault->field, fault->why));
}

void GameConfigSO::Reflect(engine::TypeBuilder<GameConfigSO>& t) {
  // The delay is the one field here that is not required; the table list and the three databases
  // must be present.
  t.Field("backFaceFlipDelay", &GameConfigSO::backFaceFlipDelay)
      .Field("tableSetups", &GameConfigSO::tableSetups)
      .Required()
      .Field("cardDatabase", &GameConfigSO::cardDatabase)
      .Required()
      .Field("visualDatabase", &GameConfigSO::visualDatabase)
      .Required()
      .Field("soundDatabase", &GameConfigSO::soundDatabase)
      .Required();
}

// Goes from the parts to the whole: the records first, then the cards, the databases that refer to
// them, and last the configuration that holds the table setups and databases. A new type used by
// one of these fits in before its user.
void RegisterGameConfigTypes() {
  engine::RegisterRecord<AudioClipSet>("AudioClipSet");
  engine::RegisterRecord<GameConfigSO::TableSetup>("TableSetup");
  engine::RegisterAsset<CardSO>("CardSO");
  engine::RegisterAsset<CardDatabaseSO>("CardDatabaseSO");
  engine::RegisterAsset<SoundDatabaseSO>("SoundDatabaseSO");
  engine::RegisterAsset<VisualDatabaseSO>("VisualDatabaseSO");
  engine::RegisterAsset<GameConfigSO>("GameConfigSO");
}
