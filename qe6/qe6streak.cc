/*
 * Works out the current run of consecutive local days with a saved game by reading the sessions
 * file backwards from its end. ReadDayStreak walks the marked spans from last to first and feeds
 * the day of each readable row to a DayStreakCounter, then asks it after a span whether older rows
 * still matter. SpanMarks holds the offsets those spans start at, and DayStreakText words the
 * finished DayStreak. Days are plain day numbers, so neighbouring dates differ by one.
 */
#include "qe6/qe6streak.h"

#include <algorithm>
#include <limits>
#include <string>

#include "qe6/qe6csv.h"
#include "qe6/qe6stats.h"

namespace qe6 {
namespace {

std::string DateOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  const std::string text = ShortDateTimeText(t);
  return text.substr(0, text.find(' '));
}

// The day of a session row's start; none when it cannot be read.
std::optional<int64_t> SessionDay(const RowView& row) {
  if (row.size() != kSessionColumns) return std::nullopt;
  auto [start, error] = ParseDateTime(row[kSessionStart]);
  if (error) return std::nullopt;
  return LocalDay(start);
}

}  // namespace

void DayStreakCounter::Add(int64_t day) {
  days_.insert(day);
  // The set folds games of one day together, so today's games need their own count.
  if (day == today_) ++games_today_;
}

std::optional<int64_t> DayStreakCounter::End() const {
  if (days_.count(today_)) return today_;
  if (days_.count(today_ - 1)) return today_ - 1;
  return std::nullopt;
}

// `last` must itself be in the set, as it is when it comes from End. With days 8, 9 and 10 held,
// RunStart(10) is 8.
int64_t DayStreakCounter::RunStart(int64_t last) const {
  int64_t first = last;
  while (first > last - static_cast<int64_t>(days_.size()) && days_.count(first - 1)) --first;
  return first;
}

bool DayStreakCounter::SettledBefore(int64_t day) const {
  if (days_.empty()) return false;
  const std::optional<int64_t> end = End();
  return !end || day <= RunStart(*end) - 1;
}

DayStreak DayStreakCounter::Result() const {
  DayStreak streak;
  if (days_.empty()) return streak;
  streak.any = true;
  streak.games_today = games_today_;
  streak.last_day = *days_.rbegin();
  if (const std::optional<int64_t> end = End()) streak.days = *end - RunStart(*end) + 1;
  return streak;
}

std::string DayStreakText(const DayStreak& streak) {
  if (streak.days == 0) {
    return "Your day streak ended after " + DateOfDay(streak.last_day) +
           ": a game today starts a new one.";
  }
  const std::string today =
      streak.games_today == 0 ? "no game yet today: play one to keep it"
      : streak.games_today == 1 ? "1 game today"
                                : std::to_string(streak.games_today) + " games today";
  return "Day streak: " + std::to_string(streak.days) + " (" + today + ").";
}

void SpanMarks::Mark(uint64_t offset) {
  if (seen_++ % stride_ != 0) return;
  marks_.push_back(offset);
  if (marks_.size() < kMaxMarks) return;
  // Keeping the even positions leaves multiples of the doubled stride: after calls 0 to 4095,
  // marks 0, 2 up to 4094 stay and call 4096 is the next one taken.
  for (size_t i = 0; i < marks_.size() / 2; ++i) marks_[i] = marks_[2 * i];
  marks_.resize(marks_.size() / 2);
  stride_ *= 2;
}

DayStreak ReadDayStreak(int fd, const std::vector<uint64_t>& marks,
                        const std::vector<std::vector<std::string>>& newest, int64_t today) {
  DayStreakCounter counter(today);
  // The newest games alone tell a streak that has ended, as it has on most
  // starts of a history played every day until some time ago: nothing is
  // read back then.
  std::optional<int64_t> latest;
  for (const Row& row : newest) {
    if (const std::optional<int64_t> day = SessionDay(ViewOf(row)))
      latest = std::max(latest.value_or(*day), *day);
  }
  if (latest && *latest < today - 1) {
    counter.Add(*latest);
    return counter.Result();
  }
  uint64_t stop = std::numeric_limits<uint64_t>::max();  // where the later span starts
  // The step sets `stop` before k drops again, so a span ends where the one just read began and no
  // game is counted twice.
  for (size_t k = marks.size(); k-- > 0; stop = marks[k]) {
    CsvReader reader(fd, 1 << 15, marks[k]);
    std::optional<int64_t> oldest;
    while (reader.Next() && reader.row_offset() < stop) {
      const std::optional<int64_t> day = SessionDay(reader.fields());
      if (!day) continue;
      counter.Add(*day);
      oldest = std::min(oldest.value_or(*day), *day);
    }
    // Earlier rows may share the oldest day, hence the + 1. With a run starting on day 8, an
    // oldest day of 6 ends the reading, as day 7 is then a known gap.
    if (oldest && counter.SettledBefore(*oldest + 1)) break;
  }
  return counter.Result();
}

}  // namespace qe6
