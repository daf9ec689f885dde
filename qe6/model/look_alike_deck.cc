#include "qe6/model/look_alike_deck.h"

#include <algorithm>
#include <cstdint>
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
  // The cards of each character of the table, the character of the table
  // of each card (-1: none), and the groups of each character that has
  // cards, indexed once: a table may hold many groups, a deck many cards,
  // and neither is walked once per card.
  const std::vector<std::string>& characters = groups.characters();
  std::vector<const std::vector<size_t>*> cards_of(characters.size(), nullptr);
  std::vector<int64_t> character_of(cards.size(), -1);
  for (uint32_t c = 0; c < characters.size(); ++c) {
    auto it = by_character.find(characters[c]);
    if (it == by_character.end()) continue;
    cards_of[c] = &it->second;
    for (size_t i : it->second) character_of[i] = c;
  }
  std::vector<std::vector<uint32_t>> groups_of(characters.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    for (uint32_t c : groups.Group(g)) {
      std::vector<uint32_t>& of = groups_of[c];
      if (cards_of[c] && (of.empty() || of.back() != g)) of.push_back(static_cast<uint32_t>(g));
    }
  }
  // Whether card `i` has a look-alike: another card in one of its
  // character's groups (of another character, or of the same in another
  // set), worked out once a character.
  std::vector<int8_t> has_look_alike(characters.size(), -1);
  auto look_alike_of = [&](size_t i) {
    if (character_of[i] < 0) return false;
    const auto c = static_cast<uint32_t>(character_of[i]);
    if (has_look_alike[c] < 0) {
      bool found = cards_of[c]->size() >= 2;
      for (size_t k = 0; !found && k < groups_of[c].size(); ++k) {
        for (uint32_t other : groups.Group(groups_of[c][k]))
          found = found || (other != c && cards_of[other]);
      }
      has_look_alike[c] = found;
    }
    return has_look_alike[c] > 0;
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
      if (!switched_on[i] || !look_alike_of(i)) continue;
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
  std::vector<bool> all_taken(characters.size(), false), groups_taken(characters.size(), false);
  for (size_t seed : seeds) {
    take(seed);
    const int64_t c = character_of[seed];
    if (c < 0 || groups_taken[c]) continue;
    groups_taken[c] = true;
    for (uint32_t g : groups_of[c]) {
      for (uint32_t other : groups.Group(g)) {
        if (!cards_of[other] || all_taken[other]) continue;
        all_taken[other] = true;
        for (size_t j : *cards_of[other]) take(j);
      }
    }
  }
  return deck;
}

}  // namespace qe6
