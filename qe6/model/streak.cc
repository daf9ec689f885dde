#include "qe6/model/streak.h"

#include <algorithm>

namespace qe6 {

void DaySummary::Add(int64_t day) {
  if (day >= count_from_) ++games_[day];
  // Rows come mostly in date order, several a day: a day of the last span
  // or the next costs nothing.
  if (!spans_.empty() && day >= spans_.back().first && day <= spans_.back().second + 1) {
    spans_.back().second = std::max(spans_.back().second, day);
    return;
  }
  spans_.emplace_back(day, day);
  if (spans_.size() >= tidy_at_) {
    Tidy();
    tidy_at_ = std::max<size_t>(1024, 2 * spans_.size());
  }
}

void DaySummary::Tidy() {
  std::sort(spans_.begin(), spans_.end());
  size_t kept = 0;
  for (const Span& span : spans_) {
    if (kept > 0 && span.first <= spans_[kept - 1].second + 1) {
      spans_[kept - 1].second = std::max(spans_[kept - 1].second, span.second);
    } else {
      spans_[kept++] = span;
    }
  }
  spans_.resize(kept);
}

const std::vector<DaySummary::Span>& DaySummary::Spans() {
  Tidy();
  return spans_;
}

void DaySummary::CountFrom(int64_t day) {
  if (day <= count_from_) return;
  count_from_ = day;
  games_.erase(games_.begin(), games_.lower_bound(day));
}

bool DaySummary::Restore(std::vector<Span> spans, std::map<int64_t, int64_t> games) {
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].first > spans[i].second || (i > 0 && spans[i].first <= spans[i - 1].second + 1))
      return false;
  }
  for (const auto& [day, count] : games) {
    auto span = std::upper_bound(spans.begin(), spans.end(), Span(day, INT64_MAX));
    if (day < count_from_ || count <= 0 || span == spans.begin() || std::prev(span)->second < day)
      return false;
  }
  spans_ = std::move(spans);
  games_ = std::move(games);
  return true;
}

std::optional<DayStreak> DaySummary::StreakOn(int64_t today) {
  if (today < count_from_) return std::nullopt;
  DayStreak streak;
  Tidy();
  if (spans_.empty()) return streak;
  streak.any = true;
  for (auto it = games_.lower_bound(today); it != games_.end(); ++it)
    streak.games_today += it->second;
  // Days after today count as today. The streak runs back from the last
  // day, through the span that holds it or ends the day before.
  const int64_t end = std::min(spans_.back().second, today);
  auto span = std::upper_bound(spans_.begin(), spans_.end(), Span(end, INT64_MAX));
  const int64_t first =
      span != spans_.begin() && std::prev(span)->second >= end - 1 ? std::prev(span)->first : end;
  streak.last_day = end;
  // The streak ends today or yesterday, or it has ended.
  if (end < today - 1) return streak;
  streak.days = end - first + 1;
  return streak;
}

RowObserver DayStreakObserver(DaySummary* counter) {
  return [counter](const CsvReader& row) {
    if (row.fields_per_row() == kSessionColumns) counter->AddStart(row.field(kSessionStart));
  };
}

std::string DayStreakText(const DayStreak& streak) {
  if (streak.days == 0) {
    return "Your day streak ended after " + DayText(streak.last_day) +
           ": a game today starts a new one.";
  }
  const std::string today =
      streak.games_today == 0 ? "no game yet today: play one to keep it"
      : streak.games_today == 1 ? "1 game today"
                                : std::to_string(streak.games_today) + " games today";
  return "Day streak: " + std::to_string(streak.days) + " (" + today + ").";
}

void DaySummary::AddStart(std::string_view start) {
  // Rows come mostly in date order, several a day: a start on the date of
  // the last one read is of its day, whether it reads or not, and counts
  // only among the games of a counted day. Reading it would be most of the
  // cost of the streak.
  const std::string_view last_date(last_date_, sizeof last_date_);
  const bool same_date = start.substr(0, last_date.size()) == last_date;
  if (same_date && last_day_ < count_from_) return;
  const std::optional<int64_t> day = LocalDayOfText(start);
  if (!day) return;
  start.copy(last_date_, sizeof last_date_);
  last_day_ = *day;
  Add(*day);
}

}  // namespace qe6
