/*
 * Feeds hand-built histories to StatisticsProgressData, prints the result through
 * StatisticsPrintProgress into a string stream, and compares the whole text. One history has
 * enough days, weeks and card memories to draw all four pictures; the other two have nothing to
 * draw. No history is read from disk: the model's fields are filled in directly, so numbers in the
 * expected text can be traced back to them.
 */
#include "qe6/screens/progress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qe6/model/history.h"
#include "qe6/text/utf8.h"

namespace qe6 {
namespace {

constexpr int64_t kDay = 86400;

// A final newline adds no empty last line, while the blank lines between parts come back as empty
// strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A small history: a few days of the last weeks, three cards of the model.
ProgressData Fixture() {
  // Set before any date is worked out, so that the expected days do not hang on the zone of the
  // machine running the test.
  setenv("TZ", "UTC", 1);
  const DateTime now = ParseDateTime("2026-03-04 12:00:00 +0000 UTC").value;
  const int64_t today = LocalDay(now);
  HistoryModel history;
  history.days[today - 30] = {40, 30, 0};
  history.days[today - 9] = {12, 12, 0};
  history.days[today - 2] = {20, 15, 0};
  history.days[today] = {3, 1, 0};
  // Weeks are summed from the days so that the two agree: Monday's 20 answers and today's 3 share
  // a week, giving 16 right of 23, printed as 69%.
  for (const auto& [day, t] : history.days)
    history.weeks[WeekOfDay(day)].Add(t.answers, t.right, t.right_sum);
  history.undated_games = 2;
  // The fold counted the weeks before this one's review.
  const int64_t week = WeekOfDay(today);
  history.known_weeks.week = week;
  // Going back from last week the counts are 1, 2, 0, 1, 2, 0, 1, 2. Four weeks ago holds 1, so
  // the 3 known now read as "2 more".
  for (int64_t w = 1; w <= 8; ++w) history.known_weeks.known[week - w] = w % 3;
  history.records.resize(3);
  // Stability is the number of days until recall drops to 90%. Reviewed two days ago, the first
  // card is due today, the third in eight days (the second Thursday), and the second in 28, beyond
  // the 14 days drawn.
  const double stability[] = {2, 30, 10};
  for (size_t i = 0; i < 3; ++i) {
    CardRecordT& r = history.records[i];
    r.answers = 3;
    r.memory = {5, stability[i]};
    // The moment in seconds and the day number must name the same day.
    r.last_review = {now.Unix - 2 * kDay, today - 2};
  }
  return StatisticsProgressData(history, now);
}

TEST(ProgressScreenTest, FourPicturesInEightyColumns) {
  std::ostringstream out;
  StatisticsPrintProgress(Fixture(), out);
  const std::string expected =
      "A year of practice. 2 games have no date and are not drawn.\n"
      "        Apr May Jun  Jul Aug  Sep Oct Nov  Dec Jan Feb\n"
      "Mon ················································█··▒▒\n"
      "Tue ·····················································\n"
      "Wed ····················································◆\n"
      "Thu ····················································\n"
      "Fri ····················································\n"
      "Sat ····················································\n"
      "Sun ····················································\n"
      "    · none  ░ 1-10  ▒ 11-20  ▓ 21-30  █ 31-40 answers a day; ◆ today (3)\n"
      "\n"
      "Right answers by week, the last 3 weeks with answers\n"
      "100% ┤  █\n"
      "     │  █\n"
      "     │█ █ ▄\n"
      "     │█ █ █\n"
      " 50% │█ █ █\n"
      "     │█ █ █\n"
      "     │█ █ █\n"
      "  0% ┤█ █ █\n"
      "Best week: 100% of 12 answers (2026-02-23); worst: 69% of 23 (2026-03-02).\n"
      "\n"
      "What falls due in the next 14 days, of the 3 cards you have answered\n"
      "Today █████████████████████████ 1       Wed   0\n"
      "Thu   0                                 Thu   █████████████████████████ 1\n"
      "Fri   0                                 Fri   0\n"
      "Sat   0                                 Sat   0\n"
      "Sun   0                                 Sun   0\n"
      "Mon   0                                 Mon   0\n"
      "Tue   0                                 Tue   0\n"
      "\n"
      "Kana you know (recall of 90% or more) at the end of each of the last 26 weeks\n"
      "   3 ┤                                                  █\n"
      "     │                                                  █\n"
      "     │                                  █     █     █   █\n"
      "     │                                  █     █     █   █\n"
      "     │                                  █ █   █ █   █ █ █\n"
      "   0 ┤                                  █ █   █ █   █ █ █\n"
      "You know 3 kana, 2 more than four weeks ago.\n";
  const std::string text = out.str();
  // Measured in columns, not bytes, since a block character takes three bytes but one column.
  for (const std::string& line : Lines(text)) EXPECT_LE(DisplayWidth(line), 80u) << line;
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace qe6

namespace qe6 {
namespace {

// A history without answers, and one whose sessions file cannot be read,
// say so in one line a part.
TEST(ProgressScreenTest, OneLineAPartWhenThereIsNothingToDraw) {
  HistoryModel empty;
  HistoryModel unread;
  // The error outranks the answered card added below: all four parts report it instead of drawing.
  unread.sessions_unread = Error{"Permission denied"};
  unread.records.resize(1);
  unread.records[0].answers = 1;
  const struct {
    const HistoryModel* history;
    const char* expected;
  } cases[] = {
      {&empty,
       "A year of practice: no answers yet.\n\nRight answers by week: no answers yet.\n\n"
       "What falls due: no card has been answered yet.\n\n"
       "Kana you know: no card has been answered yet.\n"},
      {&unread,
       "A year of practice: not shown (the sessions file: Permission denied).\n"
       "Right answers by week: not shown (the sessions file: Permission denied).\n"
       "What falls due: not shown (the sessions file: Permission denied).\n"
       "Kana you know: not shown (the sessions file: Permission denied).\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    StatisticsPrintProgress(StatisticsProgressData(*c.history, DateTime{}), out);
    EXPECT_EQ(out.str(), c.expected);
  }
}

}  // namespace
}  // namespace qe6
