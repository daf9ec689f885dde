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
  // The groups of each character, indexed once: a table may hold many
  // groups, a deck many cards, and neither is walked once per card.
  std::unordered_map<std::string_view, std::vector<size_t>> groups_of;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& character : groups[g]) {
      if (!by_character.count(character)) continue;
      std::vector<size_t>& of = groups_of[character];
      if (of.empty() || of.back() != g) of.push_back(g);
    }
  }
  // Whether a card of `character` has a look-alike: another card in one of
  // its groups (of another character, or of the same in another set).
  std::unordered_map<std::string_view, bool> has_look_alike;
  auto look_alike_of = [&](std::string_view character) {
    auto [it, fresh] = has_look_alike.emplace(character, false);
    if (!fresh) return it->second;
    auto of = groups_of.find(character);
    if (of == groups_of.end()) return false;
    bool found = by_character.at(character).size() >= 2;
    for (size_t g = 0; !found && g < of->second.size(); ++g) {
      for (const std::string& other : groups[of->second[g]])
        found = found || (other != character && by_character.count(other));
    }
    return it->second = found;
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
      if (!switched_on[i] || !look_alike_of(cards[i]->Character)) continue;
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
  // A character whose cards are all taken, or whose groups all are, is
  // not looked at again.
  std::unordered_map<std::string_view, bool> all_taken, groups_taken;
  for (size_t seed : seeds) {
    take(seed);
    const std::string_view character = cards[seed]->Character;
    auto of = groups_of.find(character);
    if (of == groups_of.end() || groups_taken[character]) continue;
    groups_taken[character] = true;
    for (size_t g : of->second) {
      for (const std::string& other : groups[g]) {
        auto it = by_character.find(other);
        if (it == by_character.end() || all_taken[it->first]) continue;
        all_taken[it->first] = true;
        for (size_t j : it->second) take(j);
      }
    }
  }
  return deck;
}

}  // namespace qe6
