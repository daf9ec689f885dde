#include "qe6/model/progress_data.h"

#include <algorithm>

#include "qe6/model/due.h"
#include "qe6/model/memory.h"
#include "qe6/model/progress.h"

namespace qe6 {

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
