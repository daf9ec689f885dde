#include "qe6/model/confusions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cards.h"

namespace qe6 {
namespace {

TEST(ConfusionCounterTest, ExactWithinItsCapacityAndKeepsTheMostFrequentPastIt) {
  ConfusionCounter counter(3);
  uint64_t row = 0;
  for (int i = 0; i < 5; ++i) counter.Add("h", 0, "me", row++);
  counter.Add("h", 1, "nu", row++);
  counter.Add("h", 1, "nu", row++);
  counter.Add("h", 10, "me", row++);  // the same text, another card
  auto pairs = counter.Pairs();
  std::sort(pairs.begin(), pairs.end(),
            [](const Confusion& a, const Confusion& b) { return a.times > b.times; });
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].id, 0);
  EXPECT_EQ(pairs[0].times, 5);
  EXPECT_EQ(pairs[0].last_row, 4u);
  EXPECT_EQ(pairs[1].times, 2);
  EXPECT_EQ(pairs[2].id, 10);
  EXPECT_EQ(pairs[2].times, 1);
  // Past capacity, pairs typed once cannot push out one typed in more than
  // a quarter (1 / (capacity + 1)) of all rows.
  for (int i = 0; i < 8; ++i) counter.Add("x", i, "y", row++);
  pairs = counter.Pairs();
  EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [](const Confusion& c) {
    return c.set == "h" && c.id == 0 && c.typed == "me";
  }));
  EXPECT_LE(pairs.size(), 3u);
}

// Set names of pairs no longer held are let go, and the pairs held keep
// theirs.
TEST(ConfusionCounterTest, SetNamesStayFew) {
  ConfusionCounter counter(2);
  uint64_t row = 0;
  for (int i = 0; i < 30; ++i) counter.Add("kept", 7, "me", row++);
  for (int i = 0; i < 50; ++i) counter.Add("set " + std::to_string(i), 0, "x", row++);
  counter.Add("kept", 7, "me", row++);
  const std::vector<Confusion> pairs = counter.Pairs();
  auto kept = std::find_if(pairs.begin(), pairs.end(),
                           [](const Confusion& c) { return c.set == "kept"; });
  ASSERT_NE(kept, pairs.end());
  EXPECT_EQ(kept->id, 7);
  EXPECT_EQ(kept->typed, "me");
  EXPECT_EQ(kept->last_row, row - 1);
  EXPECT_LE(pairs.size(), 2u);
}

}  // namespace
}  // namespace qe6
