// The time-trial overview: accuracy per set, the cards that need practice
// most, what is mixed up, and progress month by month.

#ifndef QE6_SCREENS_OVERVIEW_H_
#define QE6_SCREENS_OVERVIEW_H_

#include <ostream>

#include "qe6/model/overview_data.h"

namespace qe6 {

// Prints `data` (model/overview_data.h):
//  1. per set, the cards answered at least once, the right and wrong
//     answers, the accuracy and the average right time;
//  2. how many of the cards the memory model knows are due now (their
//     recall below 90%), or when the first falls due;
//  3. the weakest cards with their recall now;
//  4. the pairs of a card and a text typed for it that come up most, with
//     the characters whose romaji the text is (left out when there are
//     none);
//  5. the last twelve months with answers: games, accuracy, average right
//     time and a bar of it.
// With no answers at all it asks for a game. Without the memory model, one
// line says why in place of 2, and 3 has no recall column.
void StatisticsPrintOverview(const OverviewData& data, std::ostream& out);

}  // namespace qe6

#endif  // QE6_SCREENS_OVERVIEW_H_
