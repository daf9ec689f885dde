// The day streak: on how many days in a row, up to today or yesterday, at
// least one game was saved. A game's day is the local date of its session's
// start in the zone recorded with it; today is the local date of the clock.

#ifndef QE6_MODEL_STREAK_H_
#define QE6_MODEL_STREAK_H_

#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "qe6/store/qe6stats.h"
#include "qe6/text/datetime.h"

namespace qe6 {

struct DayStreak {
  bool any = false;       // a game was ever saved
  int64_t days = 0;       // the streak that ends today or yesterday; 0: none
  int64_t games_today = 0;
  int64_t last_day = 0;   // the day of the newest game
};

// Takes the day of every game, in any order (a merged history need not be
// in date order), and holds each day once, as spans of days in a row: a
// day summary of the history, small however long the streak, from which
// the streak of any day on which its games are counted follows. A game
// dated after today (saved where it was already tomorrow, as in Tokyo seen
// from New York) counts as today.
class DaySummary {
 public:
  // The games of each day from `count_from` on are counted: the streak is
  // told on those days.
  explicit DaySummary(int64_t count_from) : count_from_(count_from) {}

  void Add(int64_t day);
  // Adds the day of a session's start, its date-time text; a text that
  // cannot be read adds nothing.
  void AddStart(std::string_view start);
  // The streak on `today`; none when today's games are not counted.
  std::optional<DayStreak> StreakOn(int64_t today);

  // Forgets the games of the days before `day` (a later day only).
  void CountFrom(int64_t day);

  // What the summary holds, for a cache to keep, and back.
  using Span = std::pair<int64_t, int64_t>;  // first and last day
  const std::vector<Span>& Spans();          // sorted, apart
  int64_t count_from() const { return count_from_; }
  const std::map<int64_t, int64_t>& games() const { return games_; }
  // False, with nothing taken, for spans out of order or touching, or
  // games counted before `count_from` or on no day of a span.
  bool Restore(std::vector<Span> spans, std::map<int64_t, int64_t> games);

 private:
  void Tidy();

  int64_t count_from_;
  // The date (its first ten bytes) and day of the last start read.
  char last_date_[10] = {};
  int64_t last_day_ = 0;
  // The days seen; sorted and joined from time to time.
  std::vector<Span> spans_;
  size_t tidy_at_ = 1024;
  std::map<int64_t, int64_t> games_;  // by day, from count_from_ on
};

// The summary of start-up, which tells the streak of today.
class DayStreakCounter : public DaySummary {
 public:
  explicit DayStreakCounter(int64_t today) : DaySummary(today), today_(today) {}
  DayStreak Result() { return *StreakOn(today_); }

 private:
  const int64_t today_;
};

// What the streak takes of the sessions file: the start of each of its
// rows, offered by the loader (StatisticsFromFile) as it passes over them.
RowObserver DayStreakObserver(DaySummary* counter);

// One line for start-up: "Day streak: 5 (2 games today)." and the like.
std::string DayStreakText(const DayStreak& streak);

}  // namespace qe6

#endif  // QE6_MODEL_STREAK_H_
