// The time-trial overview: accuracy per set, the cards that need practice
// most, and progress month by month.

#ifndef QE6_SCREENS_OVERVIEW_H_
#define QE6_SCREENS_OVERVIEW_H_

#include <ostream>

#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"
#include "qe6/text/result.h"

namespace qe6 {

// Shows, for the cards of `deck` (every discovered set), from one streaming
// pass over the answers file and one over the sessions file:
//  1. per set, the cards answered at least once, the right and wrong
//     answers, the accuracy and the average right time;
//  2. how many of the cards the memory model knows are due at `now` (their
//     recall below 90%), or when the first falls due;
//  3. the ten cards the model knows with the lowest recall at `now`, ties
//     in the weakness order (StatisticsWeaker), with their recall;
//  4. from one pass over "mistakes.csv", the ten pairs of a card and a text
//     typed for it that come up most, with the characters whose romaji the
//     text is (left out when there are none);
//  5. per calendar month, in the zone of each session's start, the last
//     twelve months with answers: games, accuracy, average right time and a
//     bar of it.
// With no answers at all it asks for a game. Without a readable sessions
// file, or with none of the answers' sessions in it, one line says so in
// place of 2, and 3 lists the weakest answered cards without their recall.
// Another file that cannot be read has its message on `err` and an error
// comes back; nothing is shown then.
MaybeError StatisticsDisplayOverview(const ApplicationStateT& state, const Deck& deck,
                                     const DateTime& now, std::ostream& out, std::ostream& err);

}  // namespace qe6

#endif  // QE6_SCREENS_OVERVIEW_H_
