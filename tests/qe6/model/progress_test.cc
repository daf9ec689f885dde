#include "qe6/model/progress.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <sstream>

#include "qe6/model/history.h"
#include "qe6/model/memory.h"
#include "qe6/model/progress_data.h"
#include "tests/cards.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

constexpr int64_t kDay = 86400;

int64_t Day(const char* date) { return LocalDay(ParseDateTime(date).value); }

// Weeks begin on Monday, before 1970 too.
TEST(ProgressTest, WeeksBeginOnMonday) {
  const struct {
    const char* date;
    const char* monday;
  } cases[] = {
      {"2026-03-02 00:00:00 +0000 UTC", "2026-03-02 00:00:00 +0000 UTC"},  // a Monday
      {"2026-03-08 23:59:59 +0000 UTC", "2026-03-02 00:00:00 +0000 UTC"},  // its Sunday
      {"2026-01-01 12:00:00 +0000 UTC", "2025-12-29 00:00:00 +0000 UTC"},  // a year's first week
      {"1970-01-01 00:00:00 +0000 UTC", "1969-12-29 00:00:00 +0000 UTC"},
      {"1969-12-28 00:00:00 +0000 UTC", "1969-12-22 00:00:00 +0000 UTC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstDayOfWeek(WeekOfDay(Day(c.date))), Day(c.monday)) << c.date;
}

// The days of a history in two zones, a session without a start, and the
// known cards counted at the end of each week as the model stood then.
TEST(ProgressTest, DaysInTheirZonesAndTheKnownCardsOfEachWeek) {
  ScratchDir dir;
  const char* starts[] = {
      "2026-03-01 23:30:00 -0800 PST",  // Sunday 1 March where it was played
      "2026-03-02 08:00:00 +0900 JST",  // Monday 2 March, the same moment's morning
      "2026-03-12 10:00:00 +0000 UTC",  // two weeks on
  };
  std::string sessions =
      "program_vers,session_id,session_lang,session_type,session_game,session_start,"
      "session_end\n";
  for (int id = 1; id <= 3; ++id)
    sessions +=
        "0.0.1," + std::to_string(id) + ",0,0,0," + starts[id - 1] + "," + starts[id - 1] + "\n";
  dir.Write("sessions.csv", sessions);
  dir.Write("results_time_trial.csv",
            "program_vers,session_id,character_id,set,result,duration\n"
            "0.0.1,1,0,kana,1,1s\n0.0.1,1,1,kana,0,1s\n"
            "0.0.1,2,0,kana,1,1s\n0.0.1,2,1,kana,1,1s\n"
            "0.0.1,3,1,kana,1,1s\n"
            "0.0.1,4,0,kana,1,1s\n");  // session 4 is not on record
  const Deck deck = {Card("kana", 0, "か"), Card("kana", 1, "き")};
  std::ostringstream err;
  auto [history, error] = LoadHistory(dir.path(), deck, {.progress = true}, err);
  ASSERT_FALSE(error) << err.str();
  ASSERT_EQ(history.days.size(), 3u);
  EXPECT_EQ(history.days.at(Day("2026-03-01 00:00:00 +0000 UTC")).answers, 2);
  EXPECT_EQ(history.days.at(Day("2026-03-02 00:00:00 +0000 UTC")).right, 2);
  EXPECT_EQ(history.undated_games, 1);

  // Counted at session 3: the weeks of 23 February and 2 March, as the
  // model stood after session 2.
  const int64_t week = WeekOfDay(Day("2026-03-02 00:00:00 +0000 UTC"));
  EXPECT_EQ(history.known_weeks.week, week + 1);
  ASSERT_EQ(history.known_weeks.known.size(), 2u);
  // Replayed by hand: the model at the end of each week is that of the
  // sessions before it, whatever the real order of their moments.
  const char* rows[] = {"0.0.1,1,0,kana,1,1s\n0.0.1,1,1,kana,0,1s\n",
                        "0.0.1,2,0,kana,1,1s\n0.0.1,2,1,kana,1,1s\n"};
  std::string answers = "program_vers,session_id,character_id,set,result,duration\n";
  for (int64_t w : {week - 1, week}) {
    answers += rows[w - week + 1];
    dir.Write("results_time_trial.csv", answers);
    auto [before, before_error] = LoadHistory(dir.path(), deck, {}, err);
    ASSERT_FALSE(before_error);
    EXPECT_EQ(history.known_weeks.known.at(w),
              KnownAt(before.records, FirstDayOfWeek(w + 1) * kDay))
        << w;
  }
}

// A hand-made model at a chosen moment: the calendar's window and bands, the
// last 26 weeks with answers, the forecast with cards already due, and the
// known cards of the weeks after the latest review counted from the
// records.
TEST(ProgressTest, FiguresAtAMoment) {
  setenv("TZ", "UTC", 1);
  const DateTime now = ParseDateTime("2026-03-04 12:00:00 +0000 UTC").value;  // a Wednesday
  const int64_t today = LocalDay(now);
  HistoryModel history;
  history.days[today - 400] = {10, 5, 0};  // before the calendar
  history.days[today - 2] = {8, 8, 0};     // this Monday
  history.days[today] = {1, 0, 0};
  history.days[today + 3] = {100, 50, 0};      // Saturday: in this week's column
  history.days[today + 30] = {1000000, 1, 0};  // beyond the calendar
  for (const auto& [day, t] : history.days)
    history.weeks[WeekOfDay(day)].Add(t.answers, t.right, t.right_sum);
  history.records.resize(4);
  // A card due since yesterday, one missed last time, one due in three days.
  auto reviewed = [&](CardRecordT* r, double stability, int64_t ago, bool missed) {
    r->answers = 1;
    r->memory = {5, stability};
    r->last_review = {now.Unix - ago * kDay, today - ago};
    r->missed_last = missed;
  };
  reviewed(&history.records[0], 2, 3, false);
  reviewed(&history.records[1], 30, 1, true);
  reviewed(&history.records[2], 10, 7, false);
  ProgressData data = StatisticsProgressData(history, now);

  EXPECT_EQ(data.first_day, FirstDayOfWeek(WeekOfDay(today)) - 52 * 7);
  EXPECT_EQ(data.day_answers[static_cast<size_t>(today - data.first_day)], 1);
  EXPECT_EQ(data.day_answers.back(), 0);                          // Sunday
  EXPECT_EQ(data.day_answers[data.day_answers.size() - 2], 100);  // Saturday
  EXPECT_EQ(data.most, 100);
  EXPECT_EQ(data.limits, (std::array<int64_t, 3>{25, 50, 75}));

  ASSERT_EQ(data.weeks.size(), 3u);  // the weeks with answers, in order
  EXPECT_EQ(data.weeks[1].totals.answers, 109);
  EXPECT_EQ(data.weeks[2].totals.answers, 1000000);

  EXPECT_EQ(data.modelled, 3);
  EXPECT_EQ(data.due[0], 2);  // due and missed
  EXPECT_EQ(data.due[3], 1);
  EXPECT_EQ(std::accumulate(data.due.begin(), data.due.end(), int64_t{0}), 3);

  ASSERT_EQ(data.known.size(), static_cast<size_t>(kKnownWeeks));
  EXPECT_EQ(data.known.back(), 1);  // the card not yet due
  EXPECT_EQ(data.known[kKnownWeeks - 2],
            KnownAt(history.records, FirstDayOfWeek(WeekOfDay(today)) * kDay));
}

// The fold read in parts, on several threads, shows the observer every
// session in order, as one reading does: the known cards of each week are
// the same wherever the file is cut, a session met again included.
TEST(ProgressTest, TheWeeksAreTheSameWhereverTheFileIsCut) {
  for (bool again : {false, true}) {
    SCOPED_TRACE(again);
    ScratchDir dir;
    std::string sessions =
        "program_vers,session_id,session_lang,session_type,session_game,session_start,"
        "session_end\n";
    std::string answers = "program_vers,session_id,character_id,set,result,duration\n";
    const int64_t first = Day("2024-01-01 00:00:00 +0000 UTC");
    for (int id = 1; id <= 40; ++id) {
      DateTime start;
      start.Unix = (first + id * 5) * kDay + 3600;
      const std::string text = DateTimeText(start);
      sessions += "0.0.1," + std::to_string(id) + ",0,0,0," + text + "," + text + "\n";
      for (int card = 0; card < 3; ++card)
        answers += "0.0.1," + std::to_string(id) + "," + std::to_string(card) + ",kana," +
                   ((id + card) % 4 ? "1" : "0") + ",1s\n";
      if (again && id == 30) answers += "0.0.1,12,1,kana,0,1s\n";  // met again
    }
    dir.Write("sessions.csv", sessions);
    dir.Write("results_time_trial.csv", answers);
    const Deck deck = {Card("kana", 0, "か"), Card("kana", 1, "き"), Card("kana", 2, "く")};
    std::ostringstream err;
    SessionStarts starts;
    ASSERT_FALSE(starts.Load(dir.path() + "/sessions.csv", err));
    const std::string path = dir.path() + "/results_time_trial.csv";
    KnownByWeek whole;
    ASSERT_FALSE(StatisticsFoldAnswers(path, deck, err, nullptr,
                                       FoldPlan{.cuts = std::vector<uint64_t>()}, &starts, nullptr,
                                       &whole)
                     .error);
    ASSERT_GT(whole.known.size(), 10u);
    for (uint64_t step : {97u, 301u, 1024u}) {
      std::vector<uint64_t> cuts;
      for (uint64_t cut = step; cut < answers.size(); cut += step) cuts.push_back(cut);
      KnownByWeek parted;
      ASSERT_FALSE(StatisticsFoldAnswers(path, deck, err, nullptr,
                                         FoldPlan{.cuts = cuts, .threads = 4}, &starts, nullptr,
                                         &parted)
                       .error);
      EXPECT_EQ(parted.week, whole.week) << step;
      EXPECT_EQ(parted.known, whole.known) << step;
    }
  }
}

// Only the days up to 400 before the latest and the last 26 weeks with
// answers are kept, whatever the order of the sessions' starts: as a count
// of every session would give them.
TEST(ProgressTest, TheDaysAndWeeksKeptInAnyOrder) {
  ScratchDir dir;
  std::string sessions =
      "program_vers,session_id,session_lang,session_type,session_game,session_start,"
      "session_end\n";
  std::string answers = "program_vers,session_id,character_id,set,result,duration\n";
  std::map<int64_t, AnswerTotals> days;
  const int64_t first = Day("2023-01-02 00:00:00 +0000 UTC");
  for (int id = 1; id <= 90; ++id) {
    const int64_t day = first + (id * 37) % 90 * 13;  // every 13 days, out of order
    DateTime start;
    start.Unix = day * kDay + 3600;
    const std::string text = DateTimeText(start);
    sessions += "0.0.1," + std::to_string(id) + ",0,0,0," + text + "," + text + "\n";
    answers += "0.0.1," + std::to_string(id) + ",0,kana," + std::to_string(id % 2) + ",1s\n";
    days[day].Add(1, id % 2, id % 2 ? 1000000000 : 0);
  }
  dir.Write("sessions.csv", sessions);
  dir.Write("results_time_trial.csv", answers);
  std::ostringstream err;
  auto [history, error] = LoadHistory(dir.path(), {Card("kana", 0, "か")}, {.progress = true}, err);
  ASSERT_FALSE(error) << err.str();
  const int64_t latest = days.rbegin()->first;
  std::map<int64_t, AnswerTotals> kept_days, weeks;
  for (const auto& [day, t] : days) {
    if (day >= latest - kProgressDays) kept_days[day] = t;
    weeks[WeekOfDay(day)].Add(t.answers, t.right, t.right_sum);
  }
  while (weeks.size() > kProgressWeeks) weeks.erase(weeks.begin());
  auto text = [](const std::map<int64_t, AnswerTotals>& m) {
    std::string s;
    for (const auto& [k, t] : m)
      s +=
          std::to_string(k) + ":" + std::to_string(t.answers) + "/" + std::to_string(t.right) + " ";
    return s;
  };
  EXPECT_EQ(text(history.days), text(kept_days));
  EXPECT_EQ(text(history.weeks), text(weeks));
}

}  // namespace
}  // namespace qe6
