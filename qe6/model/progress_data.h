// What "your progress" draws, as plain data: the answers of each day of the
// last year, the share of right answers by week, what falls due in the
// coming days, and how many cards were known at the end of each week.
// screens/progress.h prints it.

#ifndef QE6_MODEL_PROGRESS_DATA_H_
#define QE6_MODEL_PROGRESS_DATA_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qe6/model/history.h"
#include "qe6/text/datetime.h"
#include "qe6/text/result.h"

namespace qe6 {

struct ProgressData {
  int64_t today = 0;  // the local day of now
  bool any_answers = false;
  // Why the sessions file could not be read: nothing is dated then.
  std::optional<Error> sessions_unread;
  int64_t undated_games = 0;  // games with answers whose start is not on record

  // A year of practice: the answers of each day of the 53 weeks that end
  // with today's, from the Monday of the first.
  static constexpr int64_t kCalendarWeeks = 53;
  int64_t first_day = 0;
  std::vector<int64_t> day_answers;  // kCalendarWeeks * 7
  // A day with answers falls in band 0 to 3: up to limits[0], [1], [2], or
  // above; the largest day's count is `most`.
  std::array<int64_t, 3> limits{};
  int64_t most = 0;

  // Accuracy: the last 26 weeks with answers, oldest first.
  struct Week {
    int64_t week = 0;
    AnswerTotals totals;
  };
  std::vector<Week> weeks;

  // What falls due: the cards due on each of the next 14 days, today first
  // (with those already due); of `modelled` cards the model knows.
  std::array<int64_t, 14> due{};
  int64_t modelled = 0;

  // The cards known at the end of each of the last kKnownWeeks weeks,
  // oldest first; the last is now.
  std::vector<int64_t> known;
};

// The progress of the cards of `history` (read with HistoryWants::progress)
// at `now`.
ProgressData StatisticsProgressData(const HistoryModel& history, const DateTime& now);

}  // namespace qe6

#endif  // QE6_MODEL_PROGRESS_DATA_H_
