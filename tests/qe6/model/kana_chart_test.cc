/*
 * Tests how cards are put into a grid of kana by their romaji and how their recall is sorted into
 * bands. The first two tests take KanaPlaceOf and RecallBandOf alone; the fixture's tests give
 * StatisticsKanaChart a deck and a model whose records match the deck by position, then read the
 * cells.
 */
#include "qe6/model/kana_chart.h"

#include <gtest/gtest.h>

#include "tests/cards.h"

namespace qe6 {
namespace {

// Row numbers, and below them column numbers, for cells[row][column]. Column 0 holds the a of a
// row, so "ka" is {1, 0} and "shi" is {2, 1}.
constexpr int kA = 0, kKa = 1, kSa = 2, kTa = 3, kHa = 5, kWa = 9, kN = 10, kZa = 12, kDa = 13;
constexpr int kI = 1, kU = 2, kO = 4, kYa = 5, kYu = 6;

TEST(KanaPlaceTest, FromTheRomaji) {
  // Two spellings may share a place, as shi and si do. There is no place for a sound without a
  // cell, such as vu or she, for a known romaji with something after it, as in ka+, or for an
  // empty string.
  const struct {
    const char* romaji;
    std::optional<KanaPlace> place;
  } cases[] = {
      {"a", KanaPlace{kA, 0}},        {"ka", KanaPlace{kKa, 0}},
      {"shi", KanaPlace{kSa, kI}},    {"si", KanaPlace{kSa, kI}},
      {"tsu", KanaPlace{kTa, kU}},    {"fu", KanaPlace{kHa, kU}},
      {"n", KanaPlace{kN, 0}},        {"kya", KanaPlace{kKa, kYa}},
      {"shu", KanaPlace{kSa, kYu}},   {"ja", KanaPlace{kZa, kYa}},
      {"ji", KanaPlace{kZa, kI}},     {"dzu", KanaPlace{kDa, kU}},
      {"wo", KanaPlace{kWa, kO}},     {"vu", std::nullopt},
      {"nn", std::nullopt},           {"she", std::nullopt},
      {"fa", std::nullopt},           {"yi", std::nullopt},
      {"ka+", std::nullopt},          {"", std::nullopt},
      {"wu", std::nullopt},           {"ye", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.romaji);
    EXPECT_EQ(KanaPlaceOf(c.romaji), c.place);
  }
}

TEST(KanaPlaceTest, RecallBands) {
  // A lower bound belongs to the band above it: 0.6999 is low and 0.70 is fair. Recall 0 is low,
  // while -1 stands for no recall.
  const struct {
    double recall;
    RecallBand band;
  } cases[] = {{-1, RecallBand::kNever},   {0, RecallBand::kLow},
               {0.6999, RecallBand::kLow}, {0.70, RecallBand::kFair},
               {0.8999, RecallBand::kFair}, {0.90, RecallBand::kSolid},
               {1, RecallBand::kSolid}};
  for (const auto& c : cases) EXPECT_EQ(RecallBandOf(c.recall), c.band) << c.recall;
}

class KanaChartTest : public ::testing::Test {
 protected:
  DateTime now_ = ParseDateTime("2026-03-10 12:00:00 +0000 UTC").value;
  // A card reviewed `days_ago` with stability `stability`.
  CardRecordT Reviewed(double stability, int64_t days_ago) {
    CardRecordT r;
    r.answers = 1;
    r.right = 1;
    r.memory = {5, stability};
    r.last_review = {now_.Unix - days_ago * 86400, 0};
    return r;
  }
};

// Each card in its set's grid; a card whose first romaji's place is taken
// takes its next one (ぢ: ji, then di); one that fits nowhere is listed.
TEST_F(KanaChartTest, PlacesRecallAndTheCardsLeftOver) {
  // The order matters: じ comes first and takes the place of ji, so ぢ goes on to di.
  const Deck deck = {Card("h", 0, "じ", {"ji", "zi"}), Card("h", 1, "ぢ", {"ji", "di", "zi"}),
                     Card("h", 2, "ゔ", {"vu"}), Card("k", 0, "カ", {"ka"})};
  Result<HistoryModel> history;
  // Reviewed(10, 0) was reviewed this very moment, so its recall is exactly 1; Reviewed(1, 5) is
  // five days on with a stability of one.
  history.value.records = {Reviewed(10, 0), CardRecordT{}, CardRecordT{}, Reviewed(1, 5)};
  history.value.records[1].answers = 2;  // answered, but in no session on record
  const KanaChart chart = StatisticsKanaChart(deck, history, now_);
  ASSERT_EQ(chart.grids.size(), 2u);
  const KanaChart::Grid& h = chart.grids[0];
  EXPECT_EQ(h.set, "h");
  // The chart points to the deck's own cards, so the deck must outlive it.
  EXPECT_EQ(h.cells[kZa][kI].card, deck[0].get());
  EXPECT_DOUBLE_EQ(h.cells[kZa][kI].recall, 1.0);
  EXPECT_EQ(h.cells[kDa][kI].card, deck[1].get());
  EXPECT_EQ(h.cells[kDa][kI].recall, -1);
  ASSERT_EQ(h.unplaced.size(), 1u);
  EXPECT_EQ(h.unplaced[0].card, deck[2].get());
  const KanaChart::Cell& ka = chart.grids[1].cells[kKa][0];
  EXPECT_EQ(ka.card, deck[3].get());
  EXPECT_LT(ka.recall, 0.9);
  EXPECT_EQ(h.cells[kZa][kI].band, RecallBand::kSolid);
  EXPECT_EQ(h.cells[kDa][kI].band, RecallBand::kNever);
  EXPECT_TRUE(chart.any_answers && chart.modelled);
  EXPECT_FALSE(chart.any_missed);

  // A card missed last time is due now, whatever its recall: the low band.
  history.value.records[0].missed_last = true;
  const KanaChart missed = StatisticsKanaChart(deck, history, now_);
  EXPECT_DOUBLE_EQ(missed.grids[0].cells[kZa][kI].recall, 1.0);
  EXPECT_EQ(missed.grids[0].cells[kZa][kI].band, RecallBand::kLow);
  EXPECT_TRUE(missed.any_missed);
  EXPECT_FALSE(chart.answers_unread || chart.sessions_unread);
}

// Without a model the kana are all there, with no recall, and why is kept.
TEST_F(KanaChartTest, WithoutAModel) {
  const Deck deck = {Card("h", 0, "か", {"ka"})};
  Result<HistoryModel> unread;
  // Used by itself this record would give a recall of 1; the error overrides it, so the cell shows
  // -1.
  unread.value.records = {Reviewed(10, 0)};
  unread.error = Error{"cannot read"};
  KanaChart chart = StatisticsKanaChart(deck, unread, now_);
  EXPECT_EQ(chart.grids[0].cells[kKa][0].card, deck[0].get());
  EXPECT_EQ(chart.grids[0].cells[kKa][0].recall, -1);
  ASSERT_TRUE(chart.answers_unread);
  EXPECT_FALSE(chart.modelled);

  Result<HistoryModel> none;
  // This history has no error, but its one card was never answered.
  none.value.records = {CardRecordT{}};
  chart = StatisticsKanaChart(deck, none, now_);
  EXPECT_FALSE(chart.any_answers);
  EXPECT_EQ(chart.grids[0].cells[kKa][0].recall, -1);
}

}  // namespace
}  // namespace qe6
