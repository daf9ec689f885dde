#include "qe6/model/overview_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>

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

// The ten pairs of a card of `deck` and a text typed for it that come up
// most: more times first, then the one typed more recently, then in set and
// card order. Each with the characters whose game takes the typed text.
std::vector<OverviewData::MixedUpRow> MixedUp(const Deck& deck,
                                              const std::vector<Confusion>& pairs) {
  std::map<std::pair<std::string_view, int64_t>, size_t> place;
  for (size_t i = 0; i < deck.size(); ++i)
    place.emplace(std::pair<std::string_view, int64_t>(deck[i]->Set, deck[i]->Id), i);
  struct Listed {
    size_t card;
    const Confusion* pair;
  };
  std::vector<Listed> listed;
  for (const Confusion& pair : pairs) {
    auto it = place.find({pair.set, pair.id});
    if (it != place.end()) listed.push_back({it->second, &pair});
  }
  const size_t shown = std::min(listed.size(), kMixedUp);
  std::partial_sort(listed.begin(), listed.begin() + shown, listed.end(),
                    [](const Listed& a, const Listed& b) {
                      return std::tie(b.pair->times, b.pair->last_row, a.card, a.pair->typed) <
                             std::tie(a.pair->times, a.pair->last_row, b.card, b.pair->typed);
                    });
  std::vector<OverviewData::MixedUpRow> rows;
  if (shown == 0) return rows;
  const RomajiIndex index(deck);
  for (size_t i = 0; i < shown; ++i) {
    const FlashCardT& card = *deck[listed[i].card];
    const Confusion& pair = *listed[i].pair;
    rows.push_back({&card, pair.typed, pair.times, index.CharactersText(pair.typed, &card)});
  }
  return rows;
}

}  // namespace

OverviewData StatisticsOverviewData(const Deck& deck, const HistoryModel& history,
                                    const DateTime& now) {
  OverviewData data;
  const std::vector<CardRecordT>& records = history.records;
  for (const CardRecordT& r : records) data.any_answers = data.any_answers || r.answers > 0;
  if (!data.any_answers) return data;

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

  // The recall now of each card the memory model has a review of; -1 for
  // the others, which it does not list.
  std::vector<double> recall(deck.size(), -1);
  double first = 0;  // seconds since 1970
  for (size_t i = 0; i < deck.size(); ++i) {
    if (!records[i].memory.reviewed()) continue;
    recall[i] = StatisticsRecall(records[i], now);
    // It falls due S days after its last review, where its recall is 90%.
    const double falls_due =
        static_cast<double>(records[i].last_review.unix) + records[i].memory.stability * 86400;
    if (data.known++ == 0 || falls_due < first) first = falls_due;
    if (recall[i] < kDueRecall) ++data.due;
  }
  data.first_due = static_cast<int64_t>(std::floor(first));
  data.sessions_unread = history.sessions_unread;

  std::vector<size_t> answered;
  for (size_t i = 0; i < deck.size(); ++i) {
    if (data.modelled() ? recall[i] >= 0 : records[i].answers > 0) answered.push_back(i);
  }
  std::stable_sort(answered.begin(), answered.end(), [&](size_t a, size_t b) {
    if (recall[a] != recall[b]) return recall[a] < recall[b];
    return StatisticsWeaker(records[a], records[b]);
  });
  answered.resize(std::min(answered.size(), kWeakest));
  for (size_t i : answered)
    data.weakest.push_back({deck[i].get(), TotalsOf(records[i]), recall[i]});

  data.mixed_up = MixedUp(deck, history.confusions);

  auto month = history.months.begin();
  std::advance(month, history.months.size() > kMonths ? history.months.size() - kMonths : 0);
  for (; month != history.months.end(); ++month)
    data.months.push_back({month->first, month->second});
  return data;
}

}  // namespace qe6
