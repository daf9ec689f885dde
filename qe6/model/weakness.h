// How weak a card is, from its record: the memory model's recall, which
// weight-worst and the overview's "Needs practice" go by, and the older
// order by the share of wrong answers, which breaks ties and stands in
// where the model has nothing.

#ifndef QE6_MODEL_WEAKNESS_H_
#define QE6_MODEL_WEAKNESS_H_

#include "qe6/model/fold.h"
#include "qe6/text/datetime.h"

namespace qe6 {

// The weakness order of cards, weakest first: a card never answered; then
// the larger share of wrong answers; at an equal share, no right answer at
// all, then the slower average right time. Whether `a` is weaker than `b`.
bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b);

// The probability that a card the model has a review of is recalled at
// `now` plus `ahead` days, the time since its last review counted in days
// as a real number, never below 0.
double StatisticsRecall(const CardRecordT& r, const DateTime& now, double ahead = 0);

}  // namespace qe6

#endif  // QE6_MODEL_WEAKNESS_H_
