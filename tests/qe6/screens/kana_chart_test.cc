#include "qe6/screens/kana_chart.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "qe6/store/qe6sets.h"
#include "qe6/text/utf8.h"
#include "tests/cards.h"

namespace qe6 {
namespace {

std::string Plain(const std::string& text) {
  return std::regex_replace(text, std::regex("\033\\[[0-9;]*m"), "");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cards of the bundled sets, the advanced ones only when `advanced`.
Deck Bundled(bool advanced) {
  Deck deck;
  for (const char* name : {"hiragana", "katakana"}) {
    auto [sets, err] =
        SetsLoadFromJSON(std::string(QE6_SOURCE_DIR) + "/data/sets/" + name + ".json");
    EXPECT_FALSE(err);
    int64_t id = 0;
    for (const CardRef& card : sets[name]) {
      card->Set = name;
      card->Id = id++;
      if (advanced || !card->Advanced) deck.push_back(card);
    }
  }
  return deck;
}

std::string Print(const Deck& deck, bool colours) {
  Result<HistoryModel> history;
  history.value.records.resize(deck.size());
  history.value.records[0].answers = 1;
  std::ostringstream out;
  StatisticsPrintKanaChart(StatisticsKanaChart(deck, history, DateTime{}), out, colours);
  return out.str();
}

// Hiragana beside katakana on 80 columns; with the yoon, one below the
// other. No line is wider than 80 columns either way.
TEST(KanaChartScreenTest, TwoGridsSideBySideWhereTheyFit) {
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced);
    const std::vector<std::string> lines = Lines(Plain(Print(Bundled(advanced), true)));
    for (const std::string& line : lines) EXPECT_LE(DisplayWidth(line), 80u) << line;
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[2], advanced ? "hiragana" : "hiragana" + std::string(32, ' ') + "katakana");
    if (!advanced) {
      EXPECT_EQ(lines[4], "a  あ   - い   - う   - え   - お   -   a  ア   - イ   - ウ   - エ   - "
                          "オ   -");
    }
  }
}

// A set outside the common romanisation: what has no place is listed
// under the grid; a character or a name too long is cut.
TEST(KanaChartScreenTest, CardsWithoutAPlaceAndTheLegend) {
  const Deck deck = {Card("k", 0, "カ", {"ka"}), Card("k", 1, "キ", {"ki"}),
                     Card("k", 2, "ヴ", {"vu"}), Card("k", 3, "long\033[31m", {"ke"})};
  Result<HistoryModel> history;
  history.value.records.resize(deck.size());
  for (size_t i : {0, 2}) {
    history.value.records[i].answers = 1;
    history.value.records[i].memory = {5, 10};
  }
  history.value.records[2].last_review.unix = DateTime{}.Unix - 30 * 86400;
  history.value.records[0].last_review.unix = DateTime{}.Unix;
  std::ostringstream coloured, plain;
  const KanaChart chart = StatisticsKanaChart(deck, history, DateTime{});
  StatisticsPrintKanaChart(chart, coloured, true);
  StatisticsPrintKanaChart(chart, plain, false);
  EXPECT_EQ(Plain(coloured.str()).substr(0, 100), Plain(plain.str()).substr(0, 100));
  EXPECT_NE(coloured.str().find("\033[38;5;46;1mカ 100\033[0m"), std::string::npos)
      << coloured.str();
  EXPECT_EQ(Plain(plain.str()),
            "Your kana chart, recall now in %:\n"
            "\n"
            "k\n"
            "   a      i      e\n"
            "ka カ 100 キ   - lon…   -\n"
            "Also in k: ヴ 80\n"
            "\n"
            "90 or more: known; below 90: due; below 70: slipping; -: never answered.\n");
}

// The cards without a place fill a line to exactly 80 columns before the
// next begins: "Also in k:" and fourteen " ヴ -" of five columns each.
TEST(KanaChartScreenTest, AlsoInBreaksAtEightyColumns) {
  Deck deck;
  for (int i = 0; i < 15; ++i) deck.push_back(Card("k", i, "ヴ", {"vu"}));
  Result<HistoryModel> history;
  history.value.records.resize(deck.size());
  std::ostringstream plain;
  StatisticsPrintKanaChart(StatisticsKanaChart(deck, history, DateTime{}), plain, false);
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += " ヴ -";
  EXPECT_NE(Plain(plain.str()).find("\nAlso in k:" + fourteen + "\n ヴ -\n"), std::string::npos)
      << plain.str();
}

// When there is no recall to show, one line says why.
TEST(KanaChartScreenTest, WhyNoRecall) {
  const Deck deck = {Card("k", 0, "カ", {"ka"})};
  const struct {
    Result<HistoryModel> history;
    std::string why;
  } cases[] = {
      {{.value = {.records = {CardRecordT{}}}, .error = Error{"read x: broken"}},
       "Couldn't read your answers (read x: broken): no recall to show.\n"},
      {{.value = {.records = {CardRecordT{.answers = 1}}, .sessions_unread = Error{"gone"}}},
       "Couldn't read sessions.csv (gone): no recall to show.\n"},
      {{.value = {.records = {CardRecordT{}}}},
       "No answers yet: play time trial, and the chart fills in.\n"},
      {{.value = {.records = {CardRecordT{.answers = 1}}}},
       "None of your answers' sessions is in sessions.csv: no recall to show.\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    StatisticsPrintKanaChart(StatisticsKanaChart(deck, c.history, DateTime{}), out, false);
    EXPECT_TRUE(out.str().ends_with("answered.\n" + c.why)) << out.str();
  }
}

}  // namespace
}  // namespace qe6
