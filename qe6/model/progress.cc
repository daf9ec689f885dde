#include "qe6/model/progress.h"

#include <algorithm>

#include "qe6/model/due.h"
#include "qe6/model/history.h"
#include "qe6/model/memory.h"

namespace qe6 {
namespace {

constexpr int64_t kDaySeconds = 86400;

// The moment a week ends, for the count of the cards known then: the
// midnight that begins its next Monday, counted as a session's day is (its
// local date at midnight UTC).
int64_t EndOfWeek(int64_t week) { return FirstDayOfWeek(week + 1) * kDaySeconds; }

}  // namespace

int64_t WeekOfDay(int64_t day) { return FloorDiv(day + 3, 7); }
int64_t FirstDayOfWeek(int64_t week) { return week * 7 - 3; }

int64_t KnownAt(const std::vector<CardRecordT>& records, int64_t unix) {
  int64_t known = 0;
  DateTime at;
  at.Unix = unix;
  at.Nanos = 0;
  for (const CardRecordT& r : records) {
    // A card reviewed after that moment is not known by its later state.
    if (r.memory.reviewed() && !r.missed_last && r.last_review.unix <= unix &&
        StatisticsRecall(r, at) >= kDueRecall)
      ++known;
  }
  return known;
}

void KnownByWeek::Restart() {
  week = kNoWeek;
  known.clear();
}

void KnownByWeek::Before(const SessionStart& start, const std::vector<CardRecordT>& records) {
  const int64_t now = WeekOfDay(start.day);
  if (week == kNoWeek || now <= week) {
    week = std::max(week, now);
    return;
  }
  // Only the weeks that may be shown are counted.
  for (int64_t w = std::max(week, now - kKnownWeeks - 1); w < now; ++w)
    known[w] = KnownAt(records, EndOfWeek(w));
  week = now;
  while (static_cast<int64_t>(known.size()) > kKnownWeeks + 1) known.erase(known.begin());
}

ProgressData StatisticsProgressData(const HistoryModel& history, const DateTime& now) {
  ProgressData data;
  data.today = LocalDay(now);
  data.sessions_unread = history.sessions_unread;
  data.undated_games = history.undated_games;
  for (const CardRecordT& r : history.records) data.any_answers |= r.answers > 0;

  // The calendar: the 53 weeks that end with today's; a day after today in
  // this week counts on its day, one beyond it nowhere.
  const int64_t this_week = WeekOfDay(data.today);
  data.first_day = FirstDayOfWeek(this_week - ProgressData::kCalendarWeeks + 1);
  data.day_answers.assign(ProgressData::kCalendarWeeks * 7, 0);
  std::vector<int64_t> counts;
  for (auto it = history.days.lower_bound(data.first_day); it != history.days.end(); ++it) {
    const int64_t i = it->first - data.first_day;
    if (i >= static_cast<int64_t>(data.day_answers.size())) break;
    data.day_answers[i] = it->second.answers;
    if (it->second.answers > 0) counts.push_back(it->second.answers);
  }
  if (!counts.empty()) {
    data.most = *std::max_element(counts.begin(), counts.end());
    // Four bands of equal width up to the busiest day.
    for (int b = 0; b < 3; ++b) data.limits[b] = (data.most * (b + 1) + 3) / 4;
  }

  // The weeks with answers, the last 26 of them.
  for (const auto& [week, totals] : history.weeks) data.weeks.push_back({week, totals});

  // What falls due: a card's recall reaches 90 % S days after its last
  // review; one due already, or missed last time, counts on today.
  const std::vector<double> recall = RecallsNow(history.records, now);
  const DueCards due = DueCardsOf(history.records, recall);
  data.modelled = due.known;
  data.due[0] = static_cast<int64_t>(due.due.size());
  for (size_t i = 0; i < history.records.size(); ++i) {
    const CardRecordT& r = history.records[i];
    if (recall[i] < kDueRecall || r.missed_last) continue;
    const int64_t at =
        r.last_review.unix + static_cast<int64_t>(r.memory.stability * kDaySeconds);
    const int64_t day = LocalDay(LocalDateTime(at, 0)) - data.today;
    if (day >= 0 && day < static_cast<int64_t>(data.due.size())) ++data.due[day];
  }

  // The cards known at each week's end: as the fold counted them before
  // its latest review's week, from the final records since.
  const KnownByWeek& counted = history.known_weeks;
  for (int64_t w = this_week - kKnownWeeks + 1; w <= this_week; ++w) {
    if (w == this_week) {
      data.known.push_back(KnownAt(history.records, now.Unix));
    } else if (counted.week != KnownByWeek::kNoWeek && w < counted.week) {
      auto it = counted.known.find(w);
      data.known.push_back(it == counted.known.end() ? 0 : it->second);
    } else {
      data.known.push_back(KnownAt(history.records, EndOfWeek(w)));
    }
  }
  return data;
}

}  // namespace qe6
