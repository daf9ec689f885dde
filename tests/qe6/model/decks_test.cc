// The decks the model chooses: what is due, and the look-alikes.

#include <gtest/gtest.h>

#include "qe6/model/due.h"
#include "qe6/model/look_alike_deck.h"
#include "qe6/model/memory.h"
#include "tests/cards.h"

namespace qe6 {
namespace {

const DateTime kNow = ParseDateTime("2026-03-10 12:00:00 +0000 UTC").value;

// A card reviewed `days_ago` with stability `stability`: due once days_ago
// passes the stability.
CardRecordT Reviewed(double stability, double days_ago) {
  CardRecordT r;
  r.answers = 1;
  r.memory = {5, stability};
  r.last_review = {kNow.Unix - static_cast<int64_t>(days_ago * 86400), 0};
  return r;
}

// The due cards of `records` now.
DueCards Due(const std::vector<CardRecordT>& records) {
  return DueCardsOf(records, RecallsNow(records, kNow));
}

std::vector<std::string> Characters(const Deck& deck) {
  std::vector<std::string> characters;
  for (const CardRef& card : deck) characters.push_back(card->Character);
  return characters;
}

TEST(DueCardsTest, LowestRecallFirstNewCardsAreNotDue) {
  const std::vector<CardRecordT> records = {Reviewed(1, 2), CardRecordT{}, Reviewed(1, 9),
                                            Reviewed(30, 1), Reviewed(1, 2)};
  const DueCards due = Due(records);
  ASSERT_EQ(due.due.size(), 3u);
  EXPECT_EQ(due.due[0].place, 2u);  // the longest overdue
  EXPECT_EQ(due.due[1].place, 0u);  // a tie keeps deck order
  EXPECT_EQ(due.due[2].place, 4u);
  EXPECT_LT(due.due[0].recall, due.due[1].recall);
  EXPECT_EQ(due.known, 4);
  EXPECT_EQ(due.first, 2u);  // fell due first: 8 days ago
  EXPECT_EQ(due.first_due, kNow.Unix - 8 * 86400);

  // None due: when the first falls due, and which.
  const DueCards none =
      Due({CardRecordT{}, Reviewed(30, 1), CardRecordT{}, Reviewed(3, 1), CardRecordT{}});
  EXPECT_TRUE(none.due.empty());
  EXPECT_EQ(none.first, 3u);
  EXPECT_EQ(none.first_due, kNow.Unix + 2 * 86400);
  EXPECT_EQ(Due(std::vector<CardRecordT>(5)).known, 0);
}

// A card missed last time is due at once, whatever its recall (near 100%
// just after the miss), and comes first; answered right, it is not.
TEST(DueCardsTest, AMissIsDueAtOnceAndFirst) {
  std::vector<CardRecordT> records = {Reviewed(1, 9), Reviewed(30, 0.001), Reviewed(30, 1)};
  records[1].missed_last = true;
  DueCards due = Due(records);
  ASSERT_EQ(due.due.size(), 2u);
  EXPECT_EQ(due.due[0].place, 1u);
  EXPECT_TRUE(due.due[0].missed);
  EXPECT_GT(due.due[0].recall, 0.99);
  EXPECT_EQ(due.due[1].place, 0u);
  records[1].missed_last = false;
  due = Due(records);
  ASSERT_EQ(due.due.size(), 1u);
  EXPECT_EQ(due.due[0].place, 0u);
}

// A review asks at most kReviewCards of 21 due cards: the miss first, then
// the lowest recall, the least overdue left out.
TEST(DueCardsTest, AReviewTakesTwentyTheMissesAndLowestRecallFirst) {
  std::vector<CardRecordT> records;
  for (int i = 0; i < 21; ++i) records.push_back(Reviewed(1, 2 + i));  // later: more overdue
  records[3] = Reviewed(30, 0.001);
  records[3].missed_last = true;
  const DueCards due = Due(records);
  ASSERT_EQ(due.due.size(), 21u);
  const std::vector<size_t> review = ReviewPlaces(due.due);
  ASSERT_EQ(review.size(), kReviewCards);
  EXPECT_EQ(review.front(), 3u);  // the miss
  EXPECT_EQ(review[1], 20u);      // then the longest overdue
  EXPECT_EQ(review.back(), 1u);   // card 0, the least overdue, is left out
  EXPECT_EQ(ReviewPlaces({due.due.begin(), due.due.begin() + 5}).size(), 5u);
}

class LookAlikeDeckTest : public ::testing::Test {
 protected:
  LookAlikeDeck Make(const std::vector<Confusion>& pairs, const LookAlikeGroups& groups,
                     std::vector<bool> on = {}) {
    if (on.empty()) on.assign(cards_.size(), true);
    return LookAlikeDeckOf(cards_, RecallsNow(records_, kNow), pairs, groups, on);
  }
  const Deck cards_ = {Card("k", 0, "シ", {"shi"}), Card("k", 1, "ツ", {"tsu"}),
                       Card("k", 2, "ソ", {"so"}),  Card("k", 3, "ン", {"n"}),
                       Card("k", 4, "ノ", {"no"}),  Card("k", 5, "ア", {"a"}),
                       Card("k", 6, "マ", {"ma"})};
  std::vector<CardRecordT> records_ = std::vector<CardRecordT>(7);
  const LookAlikeGroups groups_ = {{"シ", "ツ"}, {"ソ", "ン", "ノ"}, {"ア", "マ"}, {"ぬ", "め"}};
};

// From the mix-ups: the card shown, the card whose romaji was typed, and
// the look-alikes of each, every card once.
TEST_F(LookAlikeDeckTest, FromTheMixUps) {
  const std::vector<Confusion> pairs = {{"k", 1, "shi", 3, 5}, {"k", 2, "n", 1, 2},
                                        {"gone", 0, "so", 9, 9}};
  LookAlikeDeck deck = Make(pairs, groups_);
  EXPECT_TRUE(deck.from_mix_ups);
  EXPECT_EQ(Characters(deck.cards), (std::vector<std::string>{"ツ", "シ", "ソ", "ン", "ノ"}));
  // Without a table, the cards of the mix-ups alone.
  deck = Make(pairs, {});
  EXPECT_EQ(Characters(deck.cards), (std::vector<std::string>{"ツ", "シ", "ソ", "ン"}));
}

// No mix-ups: the switched-on cards with a look-alike, the lowest recall
// first, then in deck order, five of them with their groups.
TEST_F(LookAlikeDeckTest, WithoutMixUpsTheWeakest) {
  records_[6] = Reviewed(1, 9);  // マ, the weakest
  records_[4] = Reviewed(1, 2);  // ノ
  const std::vector<bool> on = {true, true, true, true, true, false, true};
  LookAlikeDeck deck = Make({}, groups_, on);
  EXPECT_FALSE(deck.from_mix_ups);
  // マ, ノ, シ, ツ, ソ: their groups bring ア (switched off) and ン.
  EXPECT_EQ(Characters(deck.cards),
            (std::vector<std::string>{"マ", "ア", "ノ", "ソ", "ン", "シ", "ツ"}));
  // Nothing qualifies: no table, or no switched-on card with a look-alike.
  EXPECT_TRUE(Make({}, {}).cards.empty());
  EXPECT_TRUE(Make({}, {{"ぬ", "め"}}).cards.empty());
  EXPECT_TRUE(Make({}, groups_, std::vector<bool>(7, false)).cards.empty());
}

// A card is never its own look-alike: a group with one member in the deck
// gives it none, but a card of the same character in another set is one.
TEST_F(LookAlikeDeckTest, NeverItsOwnLookAlike) {
  EXPECT_TRUE(Make({}, {{"シ", "ヰ"}, {"ア", "ア"}}).cards.empty());
  const Deck twice = {Card("k", 0, "シ", {"shi"}), Card("j", 0, "シ", {"shi"})};
  const LookAlikeDeck deck = LookAlikeDeckOf(twice, {-1, -1}, {}, {{"シ", "ヰ"}}, {true, false});
  EXPECT_EQ(deck.cards.size(), 2u);
}

// More candidates than the drill takes: the ten mix-ups that come up most,
// or without any the five weakest cards, each with its pair of look-alikes.
TEST(LookAlikeDeckLimitsTest, TenMixUpsOrFiveWeakest) {
  Deck cards;
  LookAlikeGroups groups;
  std::vector<CardRecordT> records;
  for (int i = 0; i < 24; ++i) {
    cards.push_back(Card("k", i, "c" + std::to_string(i), {"r" + std::to_string(i)}));
    // The first of each pair weaker the later it comes; the second known.
    records.push_back(i % 2 == 0 ? Reviewed(1, 2 + i) : Reviewed(100, 0.01));
    if (i % 2 == 1) groups.Add({cards[i - 1]->Character, cards[i]->Character});
  }
  const std::vector<bool> on(cards.size(), true);
  const std::vector<double> recall = RecallsNow(records, kNow);
  // Eleven mix-ups, each of the first card of a pair, the first ten more
  // often: the eleventh's pair is left out.
  std::vector<Confusion> pairs;
  for (int i = 0; i < 11; ++i) pairs.push_back({"k", 2 * i, "zz", i < 10 ? 5 : 1, static_cast<uint64_t>(i)});
  LookAlikeDeck deck = LookAlikeDeckOf(cards, recall, pairs, groups, on);
  EXPECT_EQ(deck.cards.size(), 2u * kDrillMixUps);
  for (const CardRef& card : deck.cards) EXPECT_LT(card->Id, 20) << card->Character;
  // Without mix-ups: the five weakest (the first cards of the last five
  // pairs) and their pairs.
  deck = LookAlikeDeckOf(cards, recall, {}, groups, on);
  EXPECT_EQ(deck.cards.size(), 2u * kDrillWeakest);
  for (const CardRef& card : deck.cards) EXPECT_GE(card->Id, 14) << card->Character;
}

// A table of many groups, most of them of kana the deck does not hold, and
// many holding the same kana: the deck is the one the few groups give.
TEST_F(LookAlikeDeckTest, ManyGroups) {
  LookAlikeGroups many;
  for (int i = 0; i < 100000; ++i) {
    const std::string x = "x" + std::to_string(i), y = "y" + std::to_string(i);
    many.Add({x, y});
    const std::string z = "z" + std::to_string(i);
    if (i % 1000 == 0) many.Add({"シ", "ツ", z});
  }
  for (const std::vector<std::string>& group : groups_.Nested())
    many.Add(std::vector<std::string_view>(group.begin(), group.end()));
  const std::vector<Confusion> pairs = {{"k", 1, "shi", 3, 5}, {"k", 2, "n", 1, 2}};
  EXPECT_EQ(Characters(Make(pairs, many).cards), Characters(Make(pairs, groups_).cards));
  EXPECT_EQ(Characters(Make({}, many).cards), Characters(Make({}, groups_).cards));
}

}  // namespace
}  // namespace qe6
