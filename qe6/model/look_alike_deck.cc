#include "qe6/model/look_alike_deck.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace qe6 {

LookAlikeDeck LookAlikeDeckOf(const Deck& cards, const std::vector<double>& recall,
                              const std::vector<Confusion>& pairs,
                              const LookAlikeGroups& groups,
                              const std::vector<bool>& switched_on) {
  std::unordered_map<std::string_view, std::vector<size_t>> by_character;
  std::unordered_map<const FlashCardT*, size_t> place;
  for (size_t i = 0; i < cards.size(); ++i) {
    by_character[cards[i]->Character].push_back(i);
    place.emplace(cards[i].get(), i);
  }
  // The cards that look like card `i`, itself left out.
  auto look_alikes = [&](size_t i) {
    std::vector<size_t> found;
    for (const std::vector<std::string>& group : groups) {
      if (std::find(group.begin(), group.end(), cards[i]->Character) == group.end()) continue;
      for (const std::string& character : group) {
        auto it = by_character.find(character);
        if (it == by_character.end()) continue;
        for (size_t j : it->second) {
          if (j != i) found.push_back(j);
        }
      }
    }
    return found;
  };

  LookAlikeDeck deck;
  std::vector<size_t> seeds;
  const std::vector<MixUp> top = TopMixUps(cards, pairs, kDrillMixUps);
  if (!top.empty()) {
    deck.from_mix_ups = true;
    const RomajiIndex index(cards);
    for (const MixUp& m : top) {
      seeds.push_back(m.card);
      for (const FlashCardT* other : index.CardsAccepting(m.pair->typed, cards[m.card].get())) {
        // The index holds the cards themselves: every one has its place.
        if (auto it = place.find(other); it != place.end()) seeds.push_back(it->second);
      }
    }
  } else {
    std::vector<std::pair<double, size_t>> weakest;  // recall (2 when unknown), place
    for (size_t i = 0; i < cards.size(); ++i) {
      if (!switched_on[i] || look_alikes(i).empty()) continue;
      weakest.emplace_back(recall[i] < 0 ? 2.0 : recall[i], i);
    }
    std::stable_sort(weakest.begin(), weakest.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < weakest.size() && k < kDrillWeakest; ++k)
      seeds.push_back(weakest[k].second);
  }
  std::vector<bool> taken(cards.size(), false);
  auto take = [&](size_t i) {
    if (taken[i]) return;
    taken[i] = true;
    deck.cards.push_back(cards[i]);
  };
  for (size_t seed : seeds) {
    take(seed);
    for (size_t other : look_alikes(seed)) take(other);
  }
  return deck;
}

}  // namespace qe6
