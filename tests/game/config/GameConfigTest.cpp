// The content model: the table card set drawn for one game, the no-repeat pick of variation
// sets, and the configuration read from the real content pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/Context.h"
#include "game/GameConfig.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempContent.h"

namespace {

std::vector<CardRef> MakeCards(int n) {
  std::vector<CardRef> cards;
  for (int i = 0; i < n; ++i) cards.push_back(std::make_shared<CardSO>());
  return cards;
}

TEST(GetTableCardSet, DrawsDistinctPairsAndLeavesTheDatabaseAlone) {
  engine::Random::Seed(3);
  CardDatabaseSO db;
  db.cards = MakeCards(10);
  const auto original = db.cards;
  struct Case {
    int count, entries, pairs;
  };
  for (Case c : {Case{12, 12, 6}, Case{5, 6, 3}, Case{2, 2, 1}, Case{0, 0, 0}, Case{-4, 0, 0}}) {
    std::vector<CardRef> set = db.GetTableCardSet(c.count);
    ASSERT_EQ(static_cast<int>(set.size()), c.entries) << c.count;
    std::map<CardSO*, int> times;
    for (size_t i = 0; i < set.size(); i += 2) {
      EXPECT_EQ(set[i], set[i + 1]) << "a pair is two adjacent entries";
      times[set[i].get()] += 2;
    }
    EXPECT_EQ(static_cast<int>(times.size()), c.pairs) << "no definition drawn twice";
    for (auto& [card, n] : times) EXPECT_EQ(n, 2);
    EXPECT_EQ(db.cards, original) << "the database's own list is never changed";
  }
}

TEST(VariationSet, PickAvoidsRepeatingThePreviousOne) {
  engine::Random::Seed(11);
  auto a = std::make_shared<engine::AudioClip>("a", 8000, 1, std::vector<std::int16_t>(10));
  auto b = std::make_shared<engine::AudioClip>("b", 8000, 1, std::vector<std::int16_t>(10));
  AudioClipSet two({a, b});
  AudioClipRef last = two.Random(true);
  for (int i = 0; i < 50; ++i) {
    AudioClipRef next = two.Random(true);
    EXPECT_NE(next, last) << "two items alternate strictly";
    last = next;
  }
  AudioClipSet one({a});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one.Random(true), a);
  AudioClipSet none;
  EXPECT_EQ(none.Random(true), nullptr);
  EXPECT_TRUE(VariationSetExtensions::IsNullOrEmpty(&none));
  EXPECT_TRUE(VariationSetExtensions::IsNullOrEmpty<AudioClipRef>(nullptr));
  EXPECT_FALSE(VariationSetExtensions::IsNullOrEmpty(&one));
  std::set<engine::AudioClip*> firsts;
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    engine::Random::Seed(seed);
    AudioClipSet fresh({a, b});
    firsts.insert(fresh.Random(true).get());
  }
  EXPECT_EQ(firsts.size(), 2u) << "the first pick of a fresh set can be any item, index 0 included";
}

TEST(GameConfigContent, LoadsFromTheContentPackWithSharedObjects) {
  testsupport::GameHarness game;
  auto config = engine::AssetStore::Load<GameConfigSO>("config/game.json");
  ASSERT_TRUE(config);
  ASSERT_GE(config->tableSetups.size(), 3u);
  ASSERT_TRUE(config->cardDatabase && config->soundDatabase && config->visualDatabase);
  EXPECT_EQ(config->cardDatabase, engine::AssetStore::Load<CardDatabaseSO>("config/cards.json"));
  CardRef dog = engine::AssetStore::Load<CardSO>("config/cards/card_dog.json");
  EXPECT_EQ(dog->ID(), "dog");
  bool listed = false;
  for (const CardRef& c : config->cardDatabase->cards) listed = listed || c == dog;
  EXPECT_TRUE(listed) << "the database holds the very objects loaded by path";
}

// A game configuration without one of the parts the game cannot run without does not load: the
// screen controllers that need it are left out with the file and the field named, and every
// screen still opens and runs without a crash.
TEST(GameConfigContent, AConfigurationMissingAPartIsNamedAndNothingCrashes) {
  testsupport::TempContent pack;
  std::filesystem::copy(testsupport::ContentDir(), pack.dir(), std::filesystem::copy_options::recursive);
  const std::string configFile = pack.dir() + "/config/game.json";
  nlohmann::json original;
  std::ifstream(configFile) >> original;
  for (const char* part : {"tableSetups", "cardDatabase", "visualDatabase", "soundDatabase"}) {
    SCOPED_TRACE(part);
    nlohmann::json broken = original;
    broken["fields"].erase(part);
    std::ofstream(configFile, std::ios::trunc) << broken.dump();
    engine::LogCapture log;
    testsupport::GameHarness game(1, pack.dir());
    for (const char* scene : {"1 Home", "2 Game", "3 Final"}) {
      game.Load(scene);
      game.Seconds(2);
      EXPECT_EQ(game.Find<Context>(true), nullptr) << scene;
    }
    EXPECT_GE(log.CountContaining("cannot load 'config/game.json': required field '" + std::string(part) + "' is not set",
                                  engine::LogLevel::Error),
              3);
  }
}

}  // namespace
