#include "qe6/screens/miss_line.h"

#include <gtest/gtest.h>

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
      // A long line is cut, and how much is said; 64 cells are shown whole.
      {std::string(64, 'a'), cards[0].get(), "You typed \"" + std::string(64, 'a') + "\"."},
      {std::string(100000, 'a'), cards[0].get(),
       "You typed \"" + std::string(63, 'a') + "\u2026\" (99937 more characters)."},
      {std::string(65, 'a'), cards[0].get(),
       "You typed \"" + std::string(63, 'a') + "\u2026\" (2 more characters)."},
      {"shi" + std::string(40, 'x') + "しししししししししししし", cards[3].get(),
       "You typed \"shi" + std::string(40, 'x') +
           "しししししししししし\u2026\" (2 more characters)."},
      {std::string(64, 'a') + "\x01", cards[0].get(),
       "You typed \"" + std::string(63, 'a') + "\u2026\" (2 more characters)."},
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

}  // namespace
}  // namespace qe6
