/*
 * Moves per-card totals from a fold of the stored answers into the state, and picks out those of
 * one deck. The first function refills the state's map; the second reads no file and sees what the
 * map then holds. Both key by the card's address, so the two decks must share the same card
 * objects.
 */
#include "qe6/model/totals.h"

#include "qe6/model/history.h"
#include "qe6/store/qe6stats.h"

namespace qe6 {

MaybeError StatisticsResultsFromFile(ApplicationStateT& state, const Deck& set,
                                     int64_t game, std::ostream& err) {
  if (game == STATS_LOAD_AFTER_IMAGE) {
    err << "Session statistics file not found.\n";
    return Error{"there is no answers file for after image"};
  }
  if (game != STATS_LOAD_TIME_TRIAL) return std::nullopt;
  // Totals of an earlier opening belong to cards of an earlier deck.
  state.StatisticsTimeTrialTotals.clear();
  auto [history, error] =
      LoadHistory(state.DataDir, set, {.memory = false}, err, state.FoldCache);
  // The map is already empty here, so a failed load leaves no totals rather than old ones.
  if (error) return error;
  // Records are taken by the deck's index: records[i] must belong to set[i]. A card never answered
  // right gets no entry.
  for (size_t i = 0; i < set.size(); ++i) {
    const CardRecordT& r = history.records[i];
    if (r.right == 0) continue;
    state.StatisticsTimeTrialTotals[set[i].get()] = TimeTrialTotalT{
        .character = set[i], .avg = r.avg_right, .best = r.best, .worst = r.worst,
        .count = r.right};
  }
  return std::nullopt;
}

CardMap<TimeTrialTotalT> StatisticsTimeTrialTotalsForSet(const ApplicationStateT& state,
                                                         const Deck& set) {
  CardMap<TimeTrialTotalT> totals;
  for (const CardRef& card : set) {
    auto it = state.StatisticsTimeTrialTotals.find(card.get());
    if (it != state.StatisticsTimeTrialTotals.end()) totals[card.get()] = it->second;
  }
  return totals;
}

}  // namespace qe6
