// List helpers: emptiness of absent lists, picks from the shared generator, and the shuffle's
// spread and its independence from the shared sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "toolkit/util/CollectionExtensions.h"

namespace {

// The next few draws of the shared generator, to see whether something drew from it.
std::array<int, 4> NextDraws() {
  std::array<int, 4> out{};
  for (int& d : out) d = engine::Random::Range(0, 1000000);
  return out;
}

TEST(CollectionExtensionsTest, IsNullOrEmptyCoversAbsentAndEmptyLists) {
  std::vector<int> empty;
  std::vector<int> one{7};
  EXPECT_TRUE(CollectionExtensions::IsNullOrEmpty(empty));
  EXPECT_TRUE(CollectionExtensions::IsNullOrEmpty(&empty));
  EXPECT_TRUE(CollectionExtensions::IsNullOrEmpty(static_cast<const std::vector<int>*>(nullptr)));
  EXPECT_FALSE(CollectionExtensions::IsNullOrEmpty(one));
  EXPECT_FALSE(CollectionExtensions::IsNullOrEmpty(&one));
}

TEST(CollectionExtensionsTest, RandomOfEmptyOrAbsentListIsTheEmptyValueAndDrawsNothing) {
  engine::Random::Seed(11);
  std::array<int, 4> expected = NextDraws();

  engine::Random::Seed(11);
  std::vector<std::string> noNames;
  std::vector<const int*> noPointers;
  EXPECT_EQ(CollectionExtensions::Random(noNames), "");
  EXPECT_EQ(CollectionExtensions::Random(noPointers), nullptr);
  EXPECT_EQ(CollectionExtensions::Random(static_cast<const std::vector<int>*>(nullptr)), 0);
  EXPECT_EQ(NextDraws(), expected);
}

TEST(CollectionExtensionsTest, RandomOfOneElementIsThatElement) {
  std::vector<std::string> one{"bear"};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(CollectionExtensions::Random(one), "bear");
    EXPECT_EQ(CollectionExtensions::Random(&one), "bear");
  }
}

TEST(CollectionExtensionsTest, RandomPicksTheIndexTheSharedGeneratorDraws) {
  std::vector<int> list(10);
  std::iota(list.begin(), list.end(), 100);

  engine::Random::Seed(3);
  std::vector<int> indices;
  for (int i = 0; i < 200; ++i) indices.push_back(engine::Random::Range(0, 10));

  engine::Random::Seed(3);
  std::vector<int> seen(10, 0);
  for (int index : indices) {
    int picked = CollectionExtensions::Random(list);
    ASSERT_EQ(picked, list[index]);
    ++seen[picked - 100];
  }
  // Every element comes up, the first and the last included.
  for (int i = 0; i < 10; ++i) EXPECT_GT(seen[i], 0) << "element " << i;
}

TEST(CollectionExtensionsTest, ShuffleOfZeroOrOneElementKeepsItAndDrawsNothingShared) {
  engine::Random::Seed(5);
  std::array<int, 4> expected = NextDraws();

  engine::Random::Seed(5);
  std::vector<int> empty;
  std::vector<int> one{42};
  std::vector<int> two{1, 2};
  CollectionExtensions::Shuffle(empty);
  CollectionExtensions::Shuffle(one);
  CollectionExtensions::Shuffle(two);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{42});
  // A real shuffle uses its own generator: the shared sequence goes on as if nothing happened.
  EXPECT_EQ(NextDraws(), expected);
}

TEST(CollectionExtensionsTest, ShuffleOfTwoElementsSwapsOrKeepsWithEqualChance) {
  int kept = 0;
  const int runs = 400;
  for (int i = 0; i < runs; ++i) {
    std::vector<int> two{1, 2};
    CollectionExtensions::Shuffle(two);
    ASSERT_TRUE(two == (std::vector<int>{1, 2}) || two == (std::vector<int>{2, 1}));
    if (two[0] == 1) ++kept;
  }
  // Binomial(400, 0.5) has a standard deviation of 10; the band is six of them each way.
  EXPECT_GT(kept, 140);
  EXPECT_LT(kept, 260);
}

TEST(CollectionExtensionsTest, ShuffleGivesEveryPermutationOfThreeEvenly) {
  // A loop that drew from [0, n - 1) would only ever give the two cyclic orders, one that drew
  // from the whole list each time would favour some orders; both fail here.
  std::map<std::vector<int>, int> counts;
  const int runs = 6000;
  for (int i = 0; i < runs; ++i) {
    std::vector<int> list{0, 1, 2};
    CollectionExtensions::Shuffle(list);
    ++counts[list];
  }
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [order, count] : counts) {
    // Expected 1000 each, standard deviation about 29.
    EXPECT_GT(count, 820) << order[0] << order[1] << order[2];
    EXPECT_LT(count, 1180) << order[0] << order[1] << order[2];
  }
}

TEST(CollectionExtensionsTest, ShuffleMovesElementsThatCannotBeCopied) {
  std::vector<std::unique_ptr<int>> list;
  for (int i = 0; i < 8; ++i) list.push_back(std::make_unique<int>(i));
  CollectionExtensions::Shuffle(list);
  std::vector<int> values;
  for (const auto& p : list) {
    ASSERT_NE(p, nullptr);
    values.push_back(*p);
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
