// The printed reports: the table of a set's per-card totals, and the
// report of a played time trial.

#ifndef QE6_SCREENS_REPORT_H_
#define QE6_SCREENS_REPORT_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "qe6/store/qe6types.h"

namespace qe6 {

// The totals as a table from the best average to the worst, then the best
// and the worst card; or a line asking for a game when there are none.
void StatisticsDisplayTimeTrialTotals(const CardMap<TimeTrialTotalT>& totals,
                                      std::ostream& out);

// The two counter lines of a game, right over wrong: with `colours`, the
// counts in the colours of right and wrong; without, each line says which
// it is ("right: 3 / 10"), so that colour is never the only sign.
std::string ResultCounters(int64_t right, int64_t wrong, int64_t total, bool colours);

// What ends a report's line of an answer: nothing, or without colours a
// mark on a wrong one.
std::string MissMark(bool right, bool colours);

// The report of a played session: the counts, the completion time, every
// answer from the quickest to the slowest, and the quickest and slowest
// card (left out when there are no answers). Without `colours`, the counts
// are labelled and the wrong answers marked.
void StatisticsPrintTimeTrial(const SessionT& session, const TimeTrialT& game,
                              std::ostream& out, bool colours = true);

}  // namespace qe6

#endif  // QE6_SCREENS_REPORT_H_
