// The weeks of "your progress": weeks from Monday, and the cards known at
// the end of each, counted as a fold goes (KnownByWeek). What it draws is
// in progress_data.h.

#ifndef QE6_MODEL_PROGRESS_H_
#define QE6_MODEL_PROGRESS_H_

#include <cstdint>
#include <map>
#include <vector>

#include "qe6/model/fold.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// Weeks begin on Monday; they are counted from the one that holds
// 1970-01-01, a Thursday.
int64_t WeekOfDay(int64_t day);
int64_t FirstDayOfWeek(int64_t week);

// The moment a week ends, for the count of the cards known then: the
// midnight that begins its next Monday, counted as a session's day is (its
// local date at midnight UTC).
int64_t EndOfWeek(int64_t week);

// How many of the cards of `records` that the memory model knows have a
// recall of 90 % or more at `unix` (seconds since 1970), by their state
// after a review before then; a card missed last is not known.
int64_t KnownAt(const std::vector<CardRecordT>& records, int64_t unix);

// How far back a fold keeps the answers of each day, and how many of the
// latest weeks with answers it keeps the answers of.
inline constexpr int64_t kProgressDays = 400;
inline constexpr size_t kProgressWeeks = 26;

// The weeks whose end the known cards are kept for.
inline constexpr int64_t kKnownWeeks = 26;

// Counts the known cards at the end of each week, as the model stood then:
// at the first review of a later week, every week that ended since is
// counted. The weeks after the latest review are counted from the final
// records when they are shown (StatisticsProgressData, progress_data.h).
class KnownByWeek : public ReviewObserver {
 public:
  void Restart() override;
  void Before(const SessionStart& start, const std::vector<CardRecordT>& records) override;

  static constexpr int64_t kNoWeek = INT64_MIN;
  int64_t week = kNoWeek;  // of the latest review
  // By week, the kKnownWeeks + 1 weeks that ended last before `week`.
  std::map<int64_t, int64_t> known;
};

}  // namespace qe6

#endif  // QE6_MODEL_PROGRESS_H_
