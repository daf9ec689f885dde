/*
 * Fills the overview's tables from a deck and its folded history, and stops at once when no card
 * was ever answered. The deck and the history's records run in parallel, so one place means one
 * card in both. Recall is worked out once and feeds both the due figures and the order of the
 * weakest cards. The rows point at the deck's cards rather than copy them, so the cards must
 * outlive the result.
 */
#include "qe6/model/overview_data.h"

#include <algorithm>
#include <map>
#include <optional>

#include "qe6/model/memory.h"
#include "qe6/model/weakness.h"

namespace qe6 {
namespace {

constexpr size_t kWeakest = 10;
constexpr size_t kMixedUp = 10;
constexpr size_t kMonths = 12;

AnswerTotals TotalsOf(const CardRecordT& r) {
  AnswerTotals t;
  t.Add(r.answers, r.right, r.right_sum);
  return t;
}

// The ten pairs that come up most, each with the characters whose game
// takes the typed text.
std::vector<OverviewData::MixedUpRow> MixedUp(const Deck& deck,
                                              const std::vector<Confusion>& pairs,
                                              const RomajiIndex* every_card) {
  std::vector<OverviewData::MixedUpRow> rows;
  const std::vector<MixUp> top = TopMixUps(deck, pairs, kMixedUp);
  if (top.empty()) return rows;
  std::optional<RomajiIndex> own;
  // Built only when there is a mix-up to look up and the caller brought no index; `own` stands
  // outside the loop so that the pointer stays good.
  if (!every_card) every_card = &own.emplace(deck);
  for (const MixUp& m : top) {
    const FlashCardT& card = *deck[m.card];
    rows.push_back({&card, m.pair->typed, m.pair->times,
                    every_card->CharactersText(m.pair->typed, &card), m.pair->OnlyFace()});
  }
  return rows;
}

}  // namespace

OverviewData StatisticsOverviewData(const Deck& deck, const HistoryModel& history,
                                    const DateTime& now, const RomajiIndex* every_card) {
  OverviewData data;
  const std::vector<CardRecordT>& records = history.records;
  for (const CardRecordT& r : records) data.any_answers = data.any_answers || r.answers > 0;
  if (!data.any_answers) return data;

  // Keyed by name, so that the rows come out sorted by it.
  std::map<std::string, OverviewData::SetRow> sets;
  for (size_t i = 0; i < deck.size(); ++i) {
    OverviewData::SetRow& row = sets[deck[i]->Set];
    ++row.cards;
    if (records[i].answers > 0) ++row.answered;
    row.totals.Add(records[i].answers, records[i].right, records[i].right_sum);
  }
  for (auto& [name, row] : sets) {
    row.name = name;
    data.sets.push_back(std::move(row));
  }

  // The model does not list the cards it has no review of (recall -1).
  const std::vector<double> recall = RecallsNow(records, now);
  const DueCards due = DueCardsOf(records, recall);
  data.due = static_cast<int64_t>(due.due.size());
  data.known = due.known;
  data.first_due = due.first_due;
  // modelled() reads this and `known`, so both must be set before the cards are picked below.
  data.sessions_unread = history.sessions_unread;

  std::vector<size_t> answered;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (data.modelled() ? recall[i] >= 0 : records[i].answers > 0) answered.push_back(i);
  }
  // Recalls of 0.62, 0.91 and 0.62 put the first and third card ahead, ordered between them by
  // weakness.
  std::stable_sort(answered.begin(), answered.end(), [&](size_t a, size_t b) {
    if (recall[a] != recall[b]) return recall[a] < recall[b];
    return StatisticsWeaker(records[a], records[b]);
  });
  // Without the minimum, four cards would be padded to ten with place 0, the deck's first card.
  answered.resize(std::min(answered.size(), kWeakest));
  for (size_t i : answered)
    data.weakest.push_back({deck[i].get(), TotalsOf(records[i]), recall[i]});

  data.mixed_up = MixedUp(deck, history.confusions, every_card);

  auto month = history.months.begin();
  // Of 15 months the first 3 are skipped; with 12 or fewer the unsigned subtraction would wrap,
  // hence the test.
  std::advance(month, history.months.size() > kMonths ? history.months.size() - kMonths : 0);
  for (; month != history.months.end(); ++month)
    data.months.push_back({month->first, month->second});
  return data;
}

}  // namespace qe6
