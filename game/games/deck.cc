/*
 * Gathers the cards a game may deal and, for weight-worst, draws part of them at random.
 * create_phonetic_set reads the enabled sets from their files, and drop_disabled_families thins a
 * deck in place. For the draw, weight_worst_weights turns review records into integer weights,
 * weight_worst_size gives the count and weighted_draw picks the cards. Records, weights and cards
 * are matched by position alone, so all three must keep the same order.
 */
#include "game/games/deck.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <set>
#include <string>

#include "qe6/model/memory.h"
#include "qe6/model/weakness.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/utf8.h"

namespace qe6game {

qe6::Result<qe6::Deck> create_phonetic_set(
    const qe6::ApplicationSettingsT& settings,
    const std::map<int64_t, qe6::SetMetadata*>& target_sets) {
  // Being ordered, this has the files read in order of their names, so the deck does not follow
  // the menu ids.
  std::set<std::string> files;
  for (const auto& [id, set] : target_sets) {
    if (set->Enabled) files.insert(set->File);
  }
  const std::set<std::string> wanted = enabled_set_names(target_sets);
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

std::set<std::string> enabled_set_names(const std::map<int64_t, qe6::SetMetadata*>& target_sets) {
  std::set<std::string> names;
  for (const auto& [id, set] : target_sets) {
    if (set->Enabled) names.insert(set->Name);
  }
  return names;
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

// For example, 7 cards give 7, 15 give 10 and 25 give 13.
size_t weight_worst_size(size_t n) { return std::min(n, std::max<size_t>(10, (n + 1) / 2)); }

std::vector<uint64_t> weight_worst_weights(const std::vector<qe6::CardRecordT>& records,
                                           const qe6::DateTime& now) {
  constexpr double kLeast = 0.05;
  std::vector<uint64_t> weights(records.size(), kWeightUnit);
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].memory.reviewed()) continue;
    const double forgotten = 1 - qe6::StatisticsRecall(records[i], now, 1);
    // A recall of 0.7 gives 300000 and one of 0.99 the floor, 50000; the floor also keeps every
    // weight above zero.
    weights[i] = static_cast<uint64_t>(std::llround(std::max(forgotten, kLeast) * kWeightUnit));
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
    // u is below the sum of the weights left, so the walk stops inside left: with weights 2, 3 and
    // 5, u = 4 passes the first, becomes 2 and takes the second.
    uint64_t u = random.Uniform(total);
    size_t j = 0;
    while (u >= weights[left[j]]) u -= weights[left[j++]];
    drawn.push_back(deck[left[j]]);
    total -= weights[left[j]];
    left[j] = left.back();
    left.pop_back();
  }
  return drawn;
}

}  // namespace qe6game
