#include "qe6/qe6streak.h"

#include <string>

namespace qe6 {
namespace {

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

std::optional<int64_t> DayStreakCounter::End() const {
  if (days_.count(today_)) return today_;
  if (days_.count(today_ - 1)) return today_ - 1;
  return std::nullopt;
}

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

}  // namespace qe6
