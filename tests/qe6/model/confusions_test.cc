#include "qe6/model/confusions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "tests/cards.h"
#include "tests/scratch_dir.h"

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

// A file with the face column says which faces each pair was typed in, read
// whole or on from where an earlier count ended; one without it, and any
// face but the two beside the gothic, is the gothic.
TEST(ConfusionsTest, TheFacesOfAPair) {
  ScratchDir scratch;
  const std::string head =
      "program_vers,session_id,session_game,set,character_id,typed,face\n"
      "0.0.1,1,0,k,5,nu,pen\n"
      "0.0.1,1,0,k,6,ko,\n"
      "0.0.1,1,0,k,7,me,brush\n";
  const std::string tail =
      "0.0.1,2,0,k,5,nu,pen\n"
      "0.0.1,2,0,k,6,ko,pen\n"
      "0.0.1,2,0,k,8,wa,mincho\n";
  scratch.Write("mistakes.csv", head + tail);
  std::ostringstream err;
  uint64_t rows = 0;
  auto [whole, error] = StatisticsConfusions(scratch.path(), err, &rows);
  ASSERT_FALSE(error) << err.str();
  scratch.Write("mistakes.csv", head);
  uint64_t rows_on = 0;
  std::vector<Confusion> on = StatisticsConfusions(scratch.path(), err, &rows_on).value;
  scratch.Write("mistakes.csv", head + tail);
  ASSERT_TRUE(StatisticsConfusionsFrom(scratch.path(), head.size(), &on, &rows_on));
  EXPECT_EQ(rows_on, rows);
  for (const std::vector<Confusion>* pairs : {&whole, &on}) {
    std::map<int64_t, int64_t> only;
    for (const Confusion& c : *pairs) only[c.id] = c.OnlyFace();
    EXPECT_EQ(only, (std::map<int64_t, int64_t>{{5, kTypefacePen},
                                                {6, kTypefaceGothic},
                                                {7, kTypefaceGothic},
                                                {8, kTypefaceMincho}}));
  }

  scratch.Write("mistakes.csv",
                "program_vers,session_id,session_game,set,character_id,typed\n"
                "0.0.1,1,0,k,5,nu\n");
  auto [old, old_error] = StatisticsConfusions(scratch.path(), err);
  ASSERT_FALSE(old_error);
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].OnlyFace(), kTypefaceGothic);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qe6
