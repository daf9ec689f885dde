// Per-card totals of the answers file, folded as it streams past, one
// session at a time, so that memory does not grow with the history; and
// the weakness order of cards that weight-worst and the overview share.

#ifndef QE6_QE6TOTALS_H_
#define QE6_QE6TOTALS_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "qe6/qe6result.h"
#include "qe6/qe6types.h"

namespace qe6 {

// Reads every answer of "results_time_trial.csv" (with STATS_LOAD_TIME_TRIAL)
// and totals the right answers of the cards of `set`, matched by set name and
// card id, into the state's StatisticsTimeTrialTotals (replacing those of an
// earlier call). A later answer of a session to the same card replaces its
// earlier one. STATS_LOAD_AFTER_IMAGE has no answers file: its message and an
// error; other selectors read nothing. Messages go to `err`.
MaybeError StatisticsResultsFromFile(ApplicationStateT& state, const Deck& set,
                                     int64_t game, std::ostream& err);

// What the history says of one card: its recorded answers (a later answer
// of a session to the card replacing an earlier one), the right ones among
// them, and their average time (0 when none was right).
struct CardRecordT {
  int64_t answers = 0;
  int64_t right = 0;
  Duration avg_right = 0;
  uint64_t right_sum = 0;  // of the right answers' durations; wraps like it
};

// What one session answered of a deck's cards.
struct SessionTallyT {
  int64_t answers = 0;
  int64_t right = 0;
  uint64_t right_sum = 0;  // of the right answers' durations; wraps like it
};

// Takes the tally of every session as the answers file is folded.
class SessionSink {
 public:
  virtual ~SessionSink() = default;
  // Forget every tally taken so far: the file is folded again.
  virtual void Restart() = 0;
  virtual void Session(int64_t session, const SessionTallyT& tally) = 0;
};

// The records of the cards of `deck`, by place in it, from the same one
// streaming pass over the answers file as StatisticsResultsFromFile, with
// its messages on `err`; with a `sink`, each session's tally too.
Result<std::vector<CardRecordT>> StatisticsCardRecords(const ApplicationStateT& state,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink = nullptr);

// The weakness order of cards, weakest first: a card never answered; then
// the larger share of wrong answers; at an equal share, no right answer at
// all, then the slower average right time. Whether `a` is weaker than `b`.
bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b);

// The totals of the cards of `set` that were ever answered right.
CardMap<TimeTrialTotalT> StatisticsTimeTrialTotalsForSet(const ApplicationStateT& state,
                                                         const Deck& set);

}  // namespace qe6

#endif  // QE6_QE6TOTALS_H_
