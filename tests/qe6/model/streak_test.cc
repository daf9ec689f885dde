#include "qe6/model/streak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "qe6/store/qe6stats.h"
#include "tests/scratch_dir.h"

namespace qe6 {
namespace {

const char kHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,session_start,"
    "session_end\n";

// The day streak as start-up reads it, from a sessions file of these starts.
class StreakTest : public ::testing::Test {
 protected:
  StreakTest() { state_.DataDir = scratch_.path(); }

  DayStreak Streak(const std::vector<std::string>& starts, const char* today) {
    std::string text = kHeader;
    int id = 0;
    for (const std::string& start : starts)
      text += "0.0.1," + std::to_string(id++) + ",0,0,0," + start + "," + start + "\n";
    scratch_.Write("sessions.csv", text);
    DayStreakCounter days(LocalDay(ParseDateTime(today).value));
    std::ostringstream out, err;
    EXPECT_FALSE(
        StatisticsFromFile(state_, STATS_LOAD_SESSION, 10, DayStreakObserver(&days), out, err));
    return days.Result();
  }

  ScratchDir scratch_;
  ApplicationStateT state_;
};

TEST_F(StreakTest, DaysInTheirOwnZones) {
  const char kToday[] = "2026-12-17 12:00:00 +0000 UTC";
  struct Case {
    const char* name;
    std::vector<std::string> starts;
    std::string line;  // empty: no game at all
  } cases[] = {
      {"ending today",
       {"2026-12-15 08:00:00 +0000 UTC", "2026-12-16 08:00:00 +0000 UTC",
        "2026-12-17 08:00:00 +0000 UTC", "2026-12-17 09:00:00 +0000 UTC"},
       "Day streak: 3 (2 games today)."},
      {"ending yesterday",
       {"2026-12-15 08:00:00 +0000 UTC", "2026-12-16 08:00:00 +0000 UTC"},
       "Day streak: 2 (no game yet today: play one to keep it)."},
      {"broken",
       {"2026-12-10 08:00:00 +0000 UTC", "2026-12-11 08:00:00 +0000 UTC",
        "2026-12-14 08:00:00 +0000 UTC"},
       "Your day streak ended after 2026-12-14: a game today starts a new one."},
      // 04:30 UTC on the 17th, but the 16th where it was played; and 15:30
      // UTC on the 16th, but the 17th in Tokyo.
      {"zones across midnight",
       {"2026-12-16 23:30:00 -0500 EST", "2026-12-17 00:30:00 +0900 JST"},
       "Day streak: 2 (1 game today)."},
      {"out of order, and an unreadable start",
       {"2026-12-16 08:00:00 +0000 UTC", "2026-12-13 08:00:00 +0000 UTC", "not a date",
        "2026-12-17 08:00:00 +0000 UTC"},
       "Day streak: 2 (1 game today)."},
      // Newer rows need not come later: a merged history put today's game
      // first and ten rows of 2025 after it.
      {"today in the first row",
       {"2026-12-17 08:00:00 +0000 UTC", "2026-12-16 08:00:00 +0000 UTC",
        "2025-01-01 08:00:00 +0000 UTC", "2025-01-02 08:00:00 +0000 UTC",
        "2025-01-03 08:00:00 +0000 UTC", "2025-01-04 08:00:00 +0000 UTC",
        "2025-01-05 08:00:00 +0000 UTC", "2025-01-06 08:00:00 +0000 UTC",
        "2025-01-07 08:00:00 +0000 UTC", "2025-01-08 08:00:00 +0000 UTC",
        "2025-01-09 08:00:00 +0000 UTC", "2025-01-12 08:00:00 +0000 UTC"},
       "Day streak: 2 (1 game today)."},
      // Saved in Tokyo, where it was already the 18th, and looked at from
      // UTC on the 17th: a game after today counts as today.
      {"a game dated tomorrow",
       {"2026-12-16 08:00:00 +0000 UTC", "2026-12-18 07:00:00 +0900 JST"},
       "Day streak: 2 (1 game today)."},
      // A start that cannot be read counts for nothing, on a day already
      // seen too.
      {"today twice, and once unreadable",
       {"2026-12-16 08:00:00 +0000 UTC", "2026-12-16 09:00:00 +0000",
        "2026-12-17 08:00:00 +0000 UTC", "2026-12-17 09:00:00 +0000",
        "2026-12-17 10:00:00 +0000 UTC"},
       "Day streak: 2 (2 games today)."},
      // 04:30 UTC on the 17th, but the evening of the 16th where it was
      // played.
      {"a lone game late in the evening",
       {"2026-12-16 23:30:00 -0500 EST"},
       "Day streak: 1 (no game yet today: play one to keep it)."},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DayStreak streak = Streak(c.starts, kToday);
    EXPECT_EQ(streak.any, !c.line.empty());
    if (streak.any) {
      EXPECT_EQ(DayStreakText(streak), c.line);
    }
  }
}

// A long history of daily games: the streak goes back to its gap, and the
// games before the gap do not count.
TEST_F(StreakTest, ALongStreak) {
  std::vector<std::string> starts;
  const DateTime first = ParseDateTime("1988-01-01 08:00:00 +0100 CET").value;
  DateTime last;
  for (int day = 0; day < 14000; ++day) {
    if (day == 13500) continue;  // the gap
    for (int game = 0; game < 3; ++game) {
      last = first;
      last.Unix += day * 86400 + game * 3600;
      starts.push_back(DateTimeText(last));
    }
  }
  DayStreak streak = Streak(starts, DateTimeText(last).c_str());
  EXPECT_EQ(streak.days, 499);
  EXPECT_EQ(streak.games_today, 3);
  DateTime next_day = last;
  next_day.Unix += 86400;
  EXPECT_EQ(DayStreakText(Streak(starts, DateTimeText(next_day).c_str())),
            "Day streak: 499 (no game yet today: play one to keep it).");
  next_day.Unix += 86400;
  EXPECT_EQ(DayStreakText(Streak(starts, DateTimeText(next_day).c_str())),
            "Your day streak ended after " + DateTimeText(last).substr(0, 10) +
                ": a game today starts a new one.");
}

}  // namespace
}  // namespace qe6

namespace qe6 {
namespace {

// The day summary alone, over long histories given in every order: the
// days it holds are tidied many times over, and the result is the same.
TEST(DayStreakCounterTest, TheSameInAnyOrder) {
  constexpr int64_t kToday = 20000;
  struct Case {
    const char* name;
    std::vector<int64_t> days;  // in date order, a day once for each game
    int64_t streak;
    int64_t games_today;
  };
  std::vector<Case> cases;
  std::vector<int64_t> century;  // a hundred years, three games a day
  for (int64_t d = kToday - 36524; d <= kToday; ++d) century.insert(century.end(), {d, d, d});
  cases.push_back({"a hundred years of every day", century, 36525, 3});
  std::vector<int64_t> broken = century;
  std::erase(broken, kToday - 5000);
  cases.push_back({"broken five thousand days ago", broken, 5000, 3});
  std::vector<int64_t> yesterday(century.begin(), century.end() - 3);
  cases.push_back({"up to yesterday", yesterday, 36524, 0});
  std::vector<int64_t> future = yesterday;
  future.push_back(kToday + 1);  // dated tomorrow in the zone it was played
  cases.push_back({"and one tomorrow", future, 36525, 1});
  cases.push_back({"ended the day before yesterday", {kToday - 3, kToday - 2}, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<int64_t>> orders = {c.days, {c.days.rbegin(), c.days.rend()}};
    orders.push_back(c.days);
    // Every other day from the far end: far from any date order.
    std::stable_partition(orders.back().begin(), orders.back().end(),
                          [](int64_t d) { return d % 2 == 0; });
    for (const std::vector<int64_t>& order : orders) {
      DayStreakCounter counter(kToday);
      for (int64_t day : order) counter.Add(day);
      const DayStreak streak = counter.Result();
      EXPECT_TRUE(streak.any);
      EXPECT_EQ(streak.days, c.streak);
      EXPECT_EQ(streak.games_today, c.games_today);
      EXPECT_EQ(streak.last_day, std::min(kToday, *std::max_element(c.days.begin(), c.days.end())));
    }
  }
}

}  // namespace
}  // namespace qe6
