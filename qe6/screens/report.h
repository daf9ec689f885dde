// The printed reports: the table of a set's per-card totals, and the
// report of a played time trial.

#ifndef QE6_SCREENS_REPORT_H_
#define QE6_SCREENS_REPORT_H_

#include <ostream>

#include "qe6/store/qe6types.h"

namespace qe6 {

// The totals as a table from the best average to the worst, then the best
// and the worst card; or a line asking for a game when there are none.
void StatisticsDisplayTimeTrialTotals(const CardMap<TimeTrialTotalT>& totals,
                                      std::ostream& out);

// The report of a played session: the counts, the completion time, every
// answer from the quickest to the slowest, and the quickest and slowest
// card (left out when there are no answers).
void StatisticsPrintTimeTrial(const SessionT& session, const TimeTrialT& game,
                              std::ostream& out);

}  // namespace qe6

#endif  // QE6_SCREENS_REPORT_H_
