// The day streak: on how many days in a row, up to today or yesterday, at
// least one game was saved. A game's day is the local date of its session's
// start in the zone recorded with it; today is the local date of the clock.

#ifndef QE6_QE6STREAK_H_
#define QE6_QE6STREAK_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qe6/qe6time.h"

namespace qe6 {

struct DayStreak {
  bool any = false;       // a game was ever saved
  int64_t days = 0;       // the streak that ends today or yesterday; 0: none
  int64_t games_today = 0;
  int64_t last_day = 0;   // the day of the newest game
};

// Takes the days of the games newest first, as the sessions file holds them
// from its end backwards, and says when older ones can no longer change the
// streak: the file only grows, so its rows are in the order they were saved.
// A streak that has ended is not measured: that would read back the whole
// run of days before it, which on a long history is the whole file.
class DayStreakCounter {
 public:
  explicit DayStreakCounter(int64_t today) : today_(today) {}

  void Add(int64_t day);
  // Whether a game on a day before `day` cannot change the result: the
  // streak already ended later than that.
  bool SettledBefore(int64_t day) const;
  DayStreak Result() const;

 private:
  // The day the streak ends on, today or yesterday; none when it has ended.
  std::optional<int64_t> End() const;
  // The first day of the run of days with games that ends at `last`.
  int64_t RunStart(int64_t last) const;

  const int64_t today_;
  std::set<int64_t> days_;
  int64_t games_today_ = 0;
};

// One line for start-up: "Day streak: 5 (2 games today)." and the like.
std::string DayStreakText(const DayStreak& streak);

// Where spans of rows of the sessions file start, for the day streak to read
// back from. The pass over the file marks a span each time the ring of its
// newest rows' starts comes round, which costs it nothing per row; past
// kMaxMarks marks every other one is dropped and marks come half as often,
// so a span holds a few days of games and the marks stay few.
class SpanMarks {
 public:
  void Mark(uint64_t offset);
  const std::vector<uint64_t>& marks() const { return marks_; }

 private:
  static constexpr size_t kMaxMarks = 4096;
  std::vector<uint64_t> marks_;
  uint64_t seen_ = 0;
  uint64_t stride_ = 1;
};

// The day streak as of `today` at the end of the sessions file open on `fd`,
// whose last rows are `newest`: when the latest of them is older than
// yesterday, from them alone; else read back a span at a time from `marks`,
// newest first, until older rows can no longer change it.
DayStreak ReadDayStreak(int fd, const std::vector<uint64_t>& marks,
                        const std::vector<std::vector<std::string>>& newest, int64_t today);

}  // namespace qe6

#endif  // QE6_QE6STREAK_H_
