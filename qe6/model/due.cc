/*
 * Picks the cards to review: one pass over the records gathers the due ones and the earliest due
 * time, and ReviewPlaces cuts the sorted list to one review. `recall` is read by the records'
 * index, so it must be at least as long.
 */
#include "qe6/model/due.h"

#include <algorithm>
#include <cmath>

namespace qe6 {

DueCards DueCardsOf(const std::vector<CardRecordT>& records, const std::vector<double>& recall) {
  DueCards cards;
  double first = 0;  // seconds since 1970
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].memory.reviewed()) continue;
    const double falls_due =
        static_cast<double>(records[i].last_review.unix) + records[i].memory.stability * 86400;
    // The first reviewed card is taken whatever its time, as `first` holds no real time yet; on a
    // tie the earlier place stays.
    if (cards.known++ == 0 || falls_due < first) {
      first = falls_due;
      cards.first = i;
    }
    if (recall[i] < kDueRecall || records[i].missed_last)
      cards.due.push_back({i, recall[i], records[i].missed_last});
  }
  cards.first_due = static_cast<int64_t>(std::floor(first));
  std::stable_sort(cards.due.begin(), cards.due.end(),
                   [](const DueCards::Card& a, const DueCards::Card& b) {
                     if (a.missed != b.missed) return a.missed;
                     return a.recall < b.recall;
                   });
  return cards;
}

std::vector<size_t> ReviewPlaces(const std::vector<DueCards::Card>& due) {
  std::vector<size_t> places;
  for (size_t i = 0; i < due.size() && i < kReviewCards; ++i) places.push_back(due[i].place);
  return places;
}

}  // namespace qe6
