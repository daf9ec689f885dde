// How weak a card is, from its record, where the memory model's recall
// (memory.h) leaves a tie or has nothing: the older order by the share of
// wrong answers.

#ifndef QE6_MODEL_WEAKNESS_H_
#define QE6_MODEL_WEAKNESS_H_

#include "qe6/store/qe6types.h"

namespace qe6 {

// The weakness order of cards, weakest first: a card never answered; then
// the larger share of wrong answers; at an equal share, no right answer at
// all, then the slower average right time. Whether `a` is weaker than `b`.
bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b);

}  // namespace qe6

#endif  // QE6_MODEL_WEAKNESS_H_
