#include "qe6/qe6streak.h"

#include <string>

namespace qe6 {
namespace {

std::string Days(int64_t n) { return std::to_string(n) + (n == 1 ? " day" : " days"); }

std::string DateOfDay(int64_t day) {
  DateTime t;
  t.Unix = day * 86400;
  const std::string text = ShortDateTimeText(t);
  return text.substr(0, text.find(' '));
}

}  // namespace

void DayStreakCounter::Add(int64_t day) {
  days_.insert(day);
  if (day == today_) ++games_today_;
}

int64_t DayStreakCounter::End() const {
  if (days_.count(today_)) return today_;
  if (days_.count(today_ - 1)) return today_ - 1;
  return *days_.rbegin();
}

int64_t DayStreakCounter::RunStart(int64_t last) const {
  int64_t first = last;
  while (first > last - static_cast<int64_t>(days_.size()) && days_.count(first - 1)) --first;
  return first;
}

bool DayStreakCounter::SettledBefore(int64_t day) const {
  return !days_.empty() && day <= RunStart(End()) - 1;
}

DayStreak DayStreakCounter::Result() const {
  DayStreak streak;
  if (days_.empty()) return streak;
  streak.any = true;
  streak.games_today = games_today_;
  const int64_t end = End();
  const int64_t length = end - RunStart(end) + 1;
  if (end >= today_ - 1) {
    streak.days = length;
  } else {
    streak.last_days = length;
    streak.last_day = end;
  }
  return streak;
}

std::string DayStreakText(const DayStreak& streak) {
  if (streak.days == 0) {
    return "Your last day streak, " + Days(streak.last_days) + ", ended on " +
           DateOfDay(streak.last_day) + ": a game today starts a new one.";
  }
  const std::string today =
      streak.games_today == 0 ? "no game yet today: play one to keep it"
      : streak.games_today == 1 ? "1 game today"
                                : std::to_string(streak.games_today) + " games today";
  return "Day streak: " + std::to_string(streak.days) + " (" + today + ").";
}

}  // namespace qe6
