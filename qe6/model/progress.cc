/*
 * Tallies how many cards were known at the end of each week while sessions are folded in order.
 * Before needs the records as they stood ahead of the new session's answers.
 */
#include "qe6/model/progress.h"

#include <algorithm>

#include "qe6/model/due.h"
#include "qe6/model/memory.h"
#include "qe6/text/datetime.h"

namespace qe6 {

int64_t EndOfWeek(int64_t week) { return FirstDayOfWeek(week + 1) * kDaySeconds; }

// Weeks start on Monday: day 0 was a Thursday, so days -3 to 3 are week 0 and day 4 opens week 1.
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
  // No week has ended yet; an earlier session never moves `week` back.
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

}  // namespace qe6
