// The content model: the table card set drawn for one game, the no-repeat pick of variation
// sets, and the configuration read from the real content pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/Board.h"
#include "game/Context.h"
#include "game/GameConfig.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempContent.h"

namespace {

// Each element is a separate default-built definition. The tests tell cards apart by pointer, so
// ten cards count as ten different ones although their contents are equal. A count of 0 or less
// gives an empty list.
std::vector<CardRef> MakeCards(int n) {
  std::vector<CardRef> cards;
  for (int i = 0; i < n; ++i) cards.push_back(std::make_shared<CardSO>());
  return cards;
}

TEST(GetTableCardSet, DrawsDistinctPairsAndLeavesTheDatabaseAlone) {
  engine::Random::Seed(3);
  CardDatabaseSO db;
  db.cards = MakeCards(10);
  // A copy of the pointers in their order. Comparing against it after each draw catches a draw
  // that shuffles or removes entries in the database's own list, not just one that replaces cards.
  const auto original = db.cards;
  struct Case {
    int count, entries, pairs;
  };
  // An odd count is rounded up to whole pairs: 5 gives 6 entries, that is 3 pairs. Zero and
  // negative counts give an empty set. The largest case needs 6 of the 10 definitions, so no case
  // forces a definition to be used twice.
  for (Case c : {Case{12, 12, 6}, Case{5, 6, 3}, Case{2, 2, 1}, Case{0, 0, 0}, Case{-4, 0, 0}}) {
    std::vector<CardRef> set = db.GetTableCardSet(c.count);
    ASSERT_EQ(static_cast<int>(set.size()), c.entries) << c.count;
    std::map<CardSO*, int> times;
    // Stepping by two and reading set[i + 1] stays in range only because the size was asserted
    // above and every expected size is even.
    for (size_t i = 0; i < set.size(); i += 2) {
      EXPECT_EQ(set[i], set[i + 1]) << "a pair is two adjacent entries";
      // A definition drawn for two pairs would reach 4 here and leave fewer keys than pairs, so
      // both checks below would notice it.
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
  // The first pick only sets the value to compare with. With two items and no repeats, each later
  // pick is forced to be the other one, so the loop holds for any seed.
  AudioClipRef last = two.Random(true);
  for (int i = 0; i < 50; ++i) {
    AudioClipRef next = two.Random(true);
    EXPECT_NE(next, last) << "two items alternate strictly";
    last = next;
  }
  // With a single item the no-repeat rule has to give way: excluding the previous pick would leave
  // nothing to choose, so the same clip comes back each time.
  AudioClipSet one({a});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(one.Random(true), a);
  AudioClipSet none;
  EXPECT_EQ(none.Random(true), nullptr);
  EXPECT_TRUE(VariationSetExtensions::IsNullOrEmpty(&none));
  // The element type is spelled out because a bare nullptr gives the template nothing to deduce it
  // from.
  EXPECT_TRUE(VariationSetExtensions::IsNullOrEmpty<AudioClipRef>(nullptr));
  EXPECT_FALSE(VariationSetExtensions::IsNullOrEmpty(&one));
  // A fresh set has no previous pick. If it started as though index 0 had just been picked, clip a
  // could never come first and this set would end with one element. Forty seeds give both clips
  // ample chance to appear.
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
  // This compares pointers: the database reached through the configuration and the one loaded by
  // its path must be one object, not two equal copies.
  EXPECT_EQ(config->cardDatabase, engine::AssetStore::Load<CardDatabaseSO>("config/cards.json"));
  CardRef dog = engine::AssetStore::Load<CardSO>("config/cards/card_dog.json");
  EXPECT_EQ(dog->ID(), "dog");
  bool listed = false;
  // Identity matters here, not an equal ID: a second copy of the dog would be a different
  // definition wherever cards are compared by pointer.
  for (const CardRef& c : config->cardDatabase->cards) listed = listed || c == dog;
  EXPECT_TRUE(listed) << "the database holds the very objects loaded by path";
}

// A game configuration without one of the parts the game cannot run without does not load: the
// screen controllers that need it are left out with the file and the field named, and every
// screen still opens and runs without a crash.
TEST(GameConfigContent, AConfigurationMissingAPartIsNamedAndNothingCrashes) {
  testsupport::TempContent pack;
  std::filesystem::copy(testsupport::ContentDir(), pack.dir(),
                        std::filesystem::copy_options::recursive);
  const std::string configFile = pack.dir() + "/config/game.json";
  nlohmann::json original;
  std::ifstream(configFile) >> original;
  for (const char* part : {"tableSetups", "cardDatabase", "visualDatabase", "soundDatabase"}) {
    SCOPED_TRACE(part);
    nlohmann::json broken = original;
    // Each round starts from the intact document, so exactly one part is missing at a time and the
    // message can be tied to that field.
    broken["fields"].erase(part);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the harness below starts reading the pack.
    std::ofstream(configFile, std::ios::trunc) << broken.dump();
    // Created before the harness so that lines logged while it starts up are captured too.
    engine::LogCapture log;
    testsupport::GameHarness game(1, pack.dir());
    for (const char* scene : {"1 Home", "2 Game", "3 Final"}) {
      game.Load(scene);
      game.Seconds(2);
      EXPECT_EQ(game.Find<Context>(true), nullptr) << scene;
    }
    // At least one line for each of the three screens: the failed load has to be reported again
    // whenever a screen needs the configuration, not only the first time.
    EXPECT_GE(log.CountContaining("cannot load 'config/game.json': required field '" +
                                      std::string(part) + "' is not set",
                                  engine::LogLevel::Error),
              3);
  }
}

// Values that would leave the game unplayable, each in a copy of the content pack opened as the
// game screen on its own (two players, the medium table): what is said about which file and
// field, at which level, and what the game then does. A refused table deals no cards; the rest
// of the game stays as authored.
TEST(GameConfigContent, ValuesThatMakeTheGameUnplayableAreNamedWithFileAndField) {
  testsupport::TempContent pack;
  std::filesystem::copy(testsupport::ContentDir(), pack.dir(),
                        std::filesystem::copy_options::recursive);
  auto readJson = [&](const std::string& file) {
    nlohmann::json j;
    std::ifstream(pack.dir() + "/" + file) >> j;
    return j;
  };
  const std::string kGame = "config/game.json", kCards = "config/cards.json",
                    kCard = "prefabs/card.json", kScene = "scenes/2 Game.json";
  // Every file a case names must be a key here, because the loop fetches its starting text with
  // at(), which throws on an unknown name.
  const std::map<std::string, nlohmann::json> originals = {{kGame, readJson(kGame)},
                                                           {kCards, readJson(kCards)},
                                                           {kCard, readJson(kCard)},
                                                           {kScene, readJson(kScene)}};
  // The fields of the first component of `type` on the scene's root object `object`.
  auto componentFields = [](nlohmann::json& file, const std::string& object,
                            const std::string& type) -> nlohmann::json& {
    // The result is a reference into the caller's document, so assigning to a field through it
    // edits the JSON that is written out afterwards.
    for (auto& o : file["objects"])
      if (o["name"] == object)
        for (auto& c : o["components"])
          if (c["type"] == type) return c["fields"];
    ADD_FAILURE() << "no " << type << " on " << object;
    return file;
  };

  const struct {
    const char* name;
    // Path relative to the pack's root.
    std::string file;
    std::function<void(nlohmann::json&)> change;
    const char* said;  // "" when nothing is to be said
    engine::LogLevel level;
    // Exact number of lines at that level containing the text, not a minimum.
    int times;
    bool dealt;  // whether the table is dealt
    GameController::GameType played;
    // Added to times for the total of content lines: the 26 copies give 25 repeats plus 3 further
    // lines, 28 in all.
    int alsoSaid = 0;  // other lines about the content that follow from it
  } cases[] = {
      {"the pack as authored", kGame, [](nlohmann::json&) {}, "", engine::LogLevel::None, 0, true,
       GameController::GameType::Multiplayer},
      {"a card scale of 0", kGame,
       [](nlohmann::json& j) { j["fields"]["tableSetups"][1]["cardScale"] = 0; },
       "Content error in config/game.json: tableSetups[1] > cardScale: a card scale of 0 lies "
       "outside 0.1 to 4",
       engine::LogLevel::Error, 1, false, GameController::GameType::Multiplayer},
      {"a card scale of 1e38", kGame,
       [](nlohmann::json& j) { j["fields"]["tableSetups"][1]["cardScale"] = 1e38; },
       "tableSetups[1] > cardScale: a card scale of 1e+38 lies outside", engine::LogLevel::Error, 1,
       false, GameController::GameType::Multiplayer},
      {"a spacing of 0", kGame,
       [](nlohmann::json& j) { j["fields"]["tableSetups"][1]["spacing"] = 0; },
       "Content error in config/game.json: tableSetups[1] > spacing: a spacing of 0 lies outside "
       "0.1 to 16",
       engine::LogLevel::Error, 1, false, GameController::GameType::Multiplayer},
      {"a spacing of 1e38 on another table", kGame,
       [](nlohmann::json& j) { j["fields"]["tableSetups"][2]["spacing"] = 1e38; },
       "tableSetups[2] > spacing: a spacing of 1e+38 lies outside", engine::LogLevel::Error, 1,
       true, GameController::GameType::Multiplayer},
      {"a table too large for the cards", kGame,
       [](nlohmann::json& j) {
         // 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so a size check on a
         // wrapped product would see an empty table. The entry is not the table being played,
         // which is index 1, so cards are still dealt.
         j["fields"]["tableSetups"][0] = {
             {"columns", 65536}, {"rows", 65536}, {"cardScale", 1}, {"spacing", 1}};
       },
       "tableSetups[0] > columns, rows: 65536 x 65536 cards cannot be dealt in pairs from 26 card "
       "definitions",
       engine::LogLevel::Error, 1, true, GameController::GameType::Multiplayer},
      {"26 copies of one card definition", kCards,
       [](nlohmann::json& j) {
         // The first entry is no repeat, so 26 copies give 25 warnings.
         j["fields"]["cards"] = std::vector<std::string>(26, "config/cards/card_dog.json");
       },
       "Content warning in config/cards.json: cards[", engine::LogLevel::Warning, 25, false,
       GameController::GameType::Multiplayer, 3},  // one definition fills no table
      {"two definitions of one picture", kCards,
       [&](nlohmann::json& j) {
         // A copy of the dog under another name: a card that does not match the dog, but looks like
         // it.
         nlohmann::json twin = readJson("config/cards/card_dog.json");
         // The restore step does not remove this extra file, but it does no harm later: once
         // cards.json is written back, nothing in the list refers to it.
         pack.Write("config/cards/card_dogtwin.json", twin.dump());
         j["fields"]["cards"].push_back("config/cards/card_dogtwin.json");
       },
       "Content warning in config/cards.json: cards[26]: 'config/cards/card_dogtwin.json' shows "
       "the picture of "
       "'config/cards/card_dog.json'.",
       engine::LogLevel::Warning, 1, true, GameController::GameType::Multiplayer},
      {"a simulated game type outside the enumeration", kScene,
       [&](nlohmann::json& j) { componentFields(j, "Game", "Game")["simulatedGameType"] = 7; },
       "Content error in scenes/2 Game.json: Game > Game > simulatedGameType: 7 is neither 1 (one "
       "player) nor 2",
       engine::LogLevel::Error, 1, true, GameController::GameType::Singleplayer},
      {"a simulated game type of Unset", kScene,
       [&](nlohmann::json& j) { componentFields(j, "Game", "Game")["simulatedGameType"] = 0; },
       "simulatedGameType: 0 is neither 1 (one player) nor 2", engine::LogLevel::Error, 1, true,
       GameController::GameType::Singleplayer},
      {"a turn of no time", kCard,
       [&](nlohmann::json& j) { componentFields(j, "Card", "Card")["flipDuration"] = 0; },
       "Content warning in prefabs/card.json: Card > flipDuration: a turn of 0 s never shows the "
       "card's picture.",
       engine::LogLevel::Warning, 1, true, GameController::GameType::Multiplayer},
      {"a flip-back delay shorter than a turn", kGame,
       [](nlohmann::json& j) { j["fields"]["backFaceFlipDelay"] = 0.3; },
       "Content warning in config/game.json: backFaceFlipDelay: 0.3 s does not outlast a card's "
       "turn of 0.4 s "
       "(prefabs/card.json)",
       engine::LogLevel::Warning, 1, true, GameController::GameType::Multiplayer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All four files are restored, not just the one about to change, since the previous case may
    // have edited another. A turn of 0 s left in the card prefab would otherwise add its warning
    // to the flip-back case that follows.
    for (const auto& [file, json] : originals)
      std::ofstream(pack.dir() + "/" + file, std::ios::trunc) << json.dump();
    nlohmann::json changed = originals.at(c.file);
    c.change(changed);
    std::ofstream(pack.dir() + "/" + c.file, std::ios::trunc) << changed.dump();

    engine::LogCapture log;
    testsupport::GameHarness game(1, pack.dir());
    game.Load("2 Game");
    // Long enough for the deal to finish; before that the board would not yet be ready to uncover
    // a card.
    game.Seconds(2);
    Board* board = game.Find<Board>();
    ASSERT_NE(board, nullptr) << "the screen opens";
    EXPECT_EQ(GameController::gameType, c.played);
    EXPECT_EQ(board->cards().empty(), !c.dealt);
    EXPECT_EQ(board->ReadyToUncoverACard(), c.dealt);
    int contentLines = 0;
    // Counts every content line above plain information, whatever its wording, so an unexpected
    // extra complaint fails the case even when the expected one is present.
    for (const engine::LogEntry& e : log.Entries())
      if (e.level != engine::LogLevel::Info && e.text.find("Content ") != std::string::npos)
        ++contentLines;
    // An empty text is false here, as its first character is the terminator; such a case requires
    // complete silence about the content.
    if (*c.said) {
      EXPECT_EQ(log.CountContaining(c.said, c.level), c.times);
      EXPECT_EQ(contentLines, c.times + c.alsoSaid) << "nothing else is said about the content";
    } else {
      EXPECT_EQ(contentLines, 0);
    }
    // A table that is dealt must not log a refusal, and a refused one logs it exactly once.
    EXPECT_EQ(log.CountContaining("; no cards are dealt.", engine::LogLevel::Error),
              c.dealt ? 0 : 1)
        << "the board refuses the table it is given";
  }
}

}  // namespace
