// Which cards the memory model says are due for review: those whose recall
// has fallen below 90%, and those whose last answer was wrong (just after a
// miss the model's recall is near 100%, but a learner rightly expects a
// missed card back at once); and when the first of the others falls due. The
// overview's due line and the review of what is due both read it.

#ifndef QE6_MODEL_DUE_H_
#define QE6_MODEL_DUE_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "qe6/store/qe6types.h"

namespace qe6 {

// A card is due for review once its recall falls below this.
inline constexpr double kDueRecall = 0.9;

struct DueCards {
  // Places in the deck of the cards due now, those missed last time first,
  // then the lowest recall first (ties in deck order), with their recall.
  struct Card {
    size_t place = 0;
    double recall = 0;
    bool missed = false;  // its last answer was wrong
  };
  std::vector<Card> due;
  int64_t known = 0;  // cards the model has a review of
  // The card that falls due first (its place in the deck) and when, in
  // seconds since 1970: S days after its last review, where its recall is
  // 90%. With `known` > 0 only.
  size_t first = 0;
  int64_t first_due = 0;
};

// The due cards among `records` (by place in the deck, with the memory
// model), by their `recall` now (RecallsNow). Cards never reviewed are new,
// not due.
DueCards DueCardsOf(const std::vector<CardRecordT>& records, const std::vector<double>& recall);

// The most cards one review of what is due asks.
inline constexpr size_t kReviewCards = 20;

// The cards a review asks of `due` (as DueCardsOf orders them): all of
// them, or the first kReviewCards (the misses, then the lowest recall), as
// places in the deck.
std::vector<size_t> ReviewPlaces(const std::vector<DueCards::Card>& due);

}  // namespace qe6

#endif  // QE6_MODEL_DUE_H_
