#include "qe6/model/confusions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cards.h"

namespace qe6 {
namespace {

TEST(MissLineTest, WhatWasTypedAndWhoseRomajiItIs) {
  const Deck cards = {Card("h", 0, "し", {"shi", "si", "shi"}), Card("h", 1, "つ", {"tsu"}),
                      Card("k", 0, "シ", {"shi", "si"}), Card("k", 1, "ツ", {"tsu"})};
  const RomajiIndex index(cards);
  struct Case {
    std::string typed;
    const FlashCardT* missed;
    std::string line;
  } cases[] = {
      {"shi", cards[3].get(), "You typed \"shi\", which is し, シ."},
      {"tsu", cards[2].get(), "You typed \"tsu\", which is つ, ツ."},
      // The missed card itself is not named, whatever it shares.
      {"tsu", cards[1].get(), "You typed \"tsu\", which is ツ."},
      {"xx", cards[0].get(), "You typed \"xx\"."},
      {"", cards[0].get(), "You typed \"\"."},
      // Never a command for the terminal.
      {"\x1b]0;x\x07", cards[0].get(), "You typed \"\uFFFD]0;x\uFFFD\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MissLine(c.typed, *c.missed, index), c.line);
  }
  EXPECT_EQ(MissLine("shi", *cards[3], RomajiIndex()), "You typed \"shi\".");
}

// The miss line names exactly the cards whose game would take the line:
// the same patterns, matched the same way, and never the missed card,
// however it was loaded.
TEST(MissLineTest, TheCardsWhoseGameAcceptsTheLine) {
  const Deck cards = {Card("h", 0, "か", {"ka"}), Card("h", 1, "x", {"k."}),
                      Card("h", 2, "y", {"a\\b"}), Card("h", 3, "z", {"(bad"})};
  const RomajiIndex index(cards);
  // A second copy of card 2, as a set file loaded again gives it.
  const CardRef copy = Card("h", 2, "y", {"a\\b"});
  struct Case {
    std::string typed;
    const FlashCardT* missed;
    std::string line;
  } cases[] = {
      {"kaka", cards[0].get(), "You typed \"kaka\", which is x."},  // k. twice
      {"kaka", cards[3].get(), "You typed \"kaka\", which is か, x."},
      {"ki", cards[0].get(), "You typed \"ki\", which is x."},
      {"a\\b", copy.get(), "You typed \"a\\b\"."},  // its own text, which its pattern rejects
      {"(bad", cards[0].get(), "You typed \"(bad\"."},  // a bad pattern accepts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MissLine(c.typed, *c.missed, index), c.line);
  }
}

// However many cards take the line, the miss line names a few.
TEST(MissLineTest, NamesAFewAndCountsTheRest) {
  Deck cards;
  for (int i = 0; i < 5000; ++i) cards.push_back(Card("s", i, "c" + std::to_string(i), {"x"}));
  EXPECT_EQ(MissLine("x", *cards[0], RomajiIndex(cards)),
            "You typed \"x\", which is c1, c2, c3, c4, c5 and 4994 more.");
}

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
