// The day streak: on how many days in a row, up to today or yesterday, at
// least one game was saved. A game's day is the local date of its session's
// start in the zone recorded with it; today is the local date of the clock.

#ifndef QE6_MODEL_STREAK_H_
#define QE6_MODEL_STREAK_H_

#include <cstdint>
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
// in date order), and holds each day once: a day summary of the history,
// small however long the streak. A game dated after today (saved where it
// was already tomorrow, as in Tokyo seen from New York) counts as today.
class DayStreakCounter {
 public:
  explicit DayStreakCounter(int64_t today) : today_(today) {}

  void Add(int64_t day);
  // Adds the day of a session's start, its date-time text; a text that
  // cannot be read adds nothing.
  void AddStart(std::string_view start);
  DayStreak Result();

 private:
  const int64_t today_;
  // The date (its first ten bytes) and day of the last start read.
  char last_date_[10] = {};
  int64_t last_day_ = 0;
  // The days seen; sorted and held once each from time to time.
  std::vector<int64_t> days_;
  size_t tidy_at_ = 1024;
  int64_t games_today_ = 0;
};

// What the streak takes of the sessions file: the start of each of its
// rows, offered by the loader (StatisticsFromFile) as it passes over them.
RowObserver DayStreakObserver(DayStreakCounter* counter);

// One line for start-up: "Day streak: 5 (2 games today)." and the like.
std::string DayStreakText(const DayStreak& streak);

}  // namespace qe6

#endif  // QE6_MODEL_STREAK_H_
