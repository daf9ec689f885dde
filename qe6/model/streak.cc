#include "qe6/model/streak.h"

#include <algorithm>

namespace qe6 {
namespace {

std::string DateOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  return DateText(t);
}

// Sorts `days` and keeps each day once.
void Tidy(std::vector<int64_t>* days) {
  std::sort(days->begin(), days->end());
  days->erase(std::unique(days->begin(), days->end()), days->end());
}

}  // namespace

void DayStreakCounter::Add(int64_t day) {
  day = std::min(day, today_);
  if (day == today_) ++games_today_;
  // Rows come mostly in date order, several a day: a repeat of the day just
  // seen costs nothing.
  if (!days_.empty() && days_.back() == day) return;
  days_.push_back(day);
  if (days_.size() >= tidy_at_) {
    Tidy(&days_);
    tidy_at_ = std::max<size_t>(1024, 2 * days_.size());
  }
}

DayStreak DayStreakCounter::Result() {
  DayStreak streak;
  if (days_.empty()) return streak;
  Tidy(&days_);
  streak.any = true;
  streak.games_today = games_today_;
  streak.last_day = days_.back();
  // The streak ends today or yesterday, or it has ended.
  if (days_.back() < today_ - 1) return streak;
  size_t i = days_.size() - 1;
  while (i > 0 && days_[i - 1] == days_[i] - 1) --i;
  streak.days = days_.back() - days_[i] + 1;
  return streak;
}

RowObserver DayStreakObserver(DayStreakCounter* counter) {
  return [counter](const CsvReader& row) {
    if (row.fields_per_row() == kSessionColumns) counter->AddStart(row.field(kSessionStart));
  };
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

void DayStreakCounter::AddStart(std::string_view start) {
  // Rows come mostly in date order, several a day: a start on the date of
  // the last one read adds nothing, whether it reads or not, unless it
  // counts among today's games. Reading it would be most of the cost of
  // the streak.
  const std::string_view last_date(last_date_, sizeof last_date_);
  const bool same_date = start.substr(0, last_date.size()) == last_date;
  if (same_date && last_day_ < today_) return;
  const std::optional<int64_t> day = LocalDayOfText(start);
  if (!day) return;
  start.copy(last_date_, sizeof last_date_);
  last_day_ = *day;
  Add(*day);
}

}  // namespace qe6
