// The weakness order of cards, from their records: the order that
// weight-worst and the overview's "Needs practice" share.

#ifndef QE6_QE6WEAKNESS_H_
#define QE6_QE6WEAKNESS_H_

#include "qe6/qe6fold.h"

namespace qe6 {

// The weakness order of cards, weakest first: a card never answered; then
// the larger share of wrong answers; at an equal share, no right answer at
// all, then the slower average right time. Whether `a` is weaker than `b`.
bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b);

}  // namespace qe6

#endif  // QE6_QE6WEAKNESS_H_
