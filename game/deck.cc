/*
 * Gathers the cards of the enabled sets into a deck, takes out the families switched off, and can
 * draw a smaller deck that favours the cards answered worst. For such a draw, one function gives
 * the number of cards and another a weight per record; weighted_draw then pairs weights and cards
 * by position, so the records must stand in the deck's order.
 */
#include "game/deck.h"

#include <algorithm>
#include <numeric>
#include <ostream>
#include <set>
#include <string>

#include "qe6/qe6sets.h"
#include "qe6/qe6text.h"
#include "qe6/qe6weakness.h"

namespace qe6game {

qe6::Result<qe6::Deck> create_phonetic_set(
    const qe6::ApplicationSettingsT& settings,
    const std::map<int64_t, qe6::SetMetadata*>& target_sets) {
  // Sorted sets: sets sharing a file cause one read, and files are read in the order of their
  // paths, not of the record ids.
  std::set<std::string> files;
  std::set<std::string> wanted;
  for (const auto& [id, set] : target_sets) {
    if (!set->Enabled) continue;
    files.insert(set->File);
    wanted.insert(set->Name);
  }
  qe6::Deck deck;
  for (const std::string& file : files) {
    auto [sets, err] = qe6::SetsLoadFromJSON(file);
    if (err) return {.error = err};
    // Names and files are matched separately: a wanted name takes its set
    // from every file that is read.
    for (auto& [name, cards] : sets) {
      if (!wanted.count(name)) continue;
      for (qe6::CardRef& card : cards) {
        if (card->Advanced && !settings.Advanced) continue;
        deck.push_back(std::move(card));
      }
    }
  }
  return {.value = std::move(deck)};
}

void say_set_file_error(const qe6::Error& error, std::ostream& err) {
  err << "Error occured reading the set file! Please validate your json: "
      << qe6::Printable(error.message) << "\n";
}

void drop_disabled_families(const qe6::ApplicationSettingsT& settings, qe6::Deck* deck) {
  const std::set<std::string> off(settings.DisabledFamilies.begin(),
                                  settings.DisabledFamilies.end());
  std::erase_if(*deck, [&](const qe6::CardRef& card) {
    return !card->Family.empty() && off.count(card->Family);
  });
}

// Half the deck rounded up, but at least 10 cards and never more than there are: 7 gives 7, 15
// gives 10, 31 gives 16.
size_t weight_worst_size(size_t n) { return std::min(n, std::max<size_t>(10, (n + 1) / 2)); }

std::vector<uint64_t> weight_worst_weights(const std::vector<qe6::CardRecordT>& records) {
  constexpr uint64_t kStrongest = 100, kWeakest = 400, kNeverAnswered = 500;
  std::vector<size_t> answered;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].answers > 0) answered.push_back(i);
  }
  // Strongest first; cards that compare equal share a rank.
  std::sort(answered.begin(), answered.end(), [&](size_t a, size_t b) {
    // The arguments are swapped on purpose: a goes first when b is the weaker.
    return qe6::StatisticsWeaker(records[b], records[a]);
  });
  std::vector<uint64_t> rank(records.size(), 0);
  for (size_t j = 1; j < answered.size(); ++j) {
    // Ranks rise only where a card is strictly weaker than the one before. Four cards, the middle
    // two equal, get ranks 0, 1, 1, 2 and so weights 100, 250, 250, 400.
    const bool weaker = qe6::StatisticsWeaker(records[answered[j]], records[answered[j - 1]]);
    rank[answered[j]] = rank[answered[j - 1]] + (weaker ? 1 : 0);
  }
  const uint64_t top = answered.empty() ? 0 : rank[answered.back()];
  std::vector<uint64_t> weights(records.size(), kNeverAnswered);
  for (size_t i : answered) {
    // When all answered cards are equal, top is 0 and each weighs 100; the test also avoids
    // dividing by zero.
    weights[i] = kStrongest + (top == 0 ? 0 : (kWeakest - kStrongest) * rank[i] / top);
  }
  return weights;
}

qe6::Deck weighted_draw(const qe6::Deck& deck, const std::vector<uint64_t>& weights,
                        size_t k, Random& random) {
  std::vector<size_t> left(deck.size());
  std::iota(left.begin(), left.end(), 0);
  uint64_t total = std::accumulate(weights.begin(), weights.end(), uint64_t{0});
  qe6::Deck drawn;
  while (drawn.size() < k && !left.empty()) {
    // The walk needs u below the sum of the weights left, or it would run off the end. With
    // weights 100, 400, 500 and u = 450, the first card takes off 100 and the remaining 350 falls
    // to the second.
    uint64_t u = random.Uniform(total);
    size_t j = 0;
    while (u >= weights[left[j]]) u -= weights[left[j++]];
    drawn.push_back(deck[left[j]]);
    total -= weights[left[j]];
    // The last entry fills the gap, which is cheap; the order of left does not matter, as weights
    // are looked up by card.
    left[j] = left.back();
    left.pop_back();
  }
  return drawn;
}

}  // namespace qe6game
