// The per-card totals of one set's statistics view, from the fold of the
// answers file (qe6fold.h).

#ifndef QE6_MODEL_TOTALS_H_
#define QE6_MODEL_TOTALS_H_

#include <cstdint>
#include <ostream>

#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// Reads every answer of "results_time_trial.csv" (with STATS_LOAD_TIME_TRIAL)
// and totals the right answers of the cards of `set`, matched by set name and
// card id, into the state's StatisticsTimeTrialTotals (replacing those of an
// earlier call). A later answer of a session to the same card replaces its
// earlier one. STATS_LOAD_AFTER_IMAGE has no answers file: its message and an
// error; other selectors read nothing. Messages go to `err`.
MaybeError StatisticsResultsFromFile(ApplicationStateT& state, const Deck& set,
                                     int64_t game, std::ostream& err);

// The totals of the cards of `set` that were ever answered right.
CardMap<TimeTrialTotalT> StatisticsTimeTrialTotalsForSet(const ApplicationStateT& state,
                                                         const Deck& set);

}  // namespace qe6

#endif  // QE6_MODEL_TOTALS_H_
