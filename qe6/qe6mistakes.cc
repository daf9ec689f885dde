/*
 * Counts, within a bounded number of pairs, which texts were typed by mistake for which cards, and
 * finds the characters a typed text is the romaji of. StatisticsConfusions feeds the rows of the
 * mistakes file to a ConfusionCounter, whose Add turns to Decrement once it is full, and then
 * takes what is left from Pairs. RomajiIndex plays no part in the counting and serves MissLine.
 */
#include "qe6/qe6mistakes.h"

#include <algorithm>

#include "qe6/qe6path.h"
#include "qe6/qe6stats.h"
#include "qe6/qe6text.h"

namespace qe6 {

// The lists point at cards that cards_ holds. One card's romaji are gone through before the next
// card's, so the back of a list is enough to spot a repeat.
RomajiIndex::RomajiIndex(Deck cards) : cards_(std::move(cards)) {
  for (const CardRef& card : cards_) {
    for (const std::string& romaji : card->Valid) {
      std::vector<const FlashCardT*>& list = by_romaji_[romaji];
      // A card that lists one romaji twice is one card.
      if (list.empty() || list.back() != card.get()) list.push_back(card.get());
    }
  }
}

std::vector<std::string> RomajiIndex::CharactersOf(std::string_view typed,
                                                   const FlashCardT* except) const {
  std::vector<std::string> characters;
  auto it = by_romaji_.find(std::string(typed));
  if (it == by_romaji_.end()) return characters;
  for (const FlashCardT* card : it->second) {
    // Compared by address, so a copy of the card would not be left out.
    if (card != except) characters.push_back(card->Character);
  }
  return characters;
}

std::string RomajiIndex::CharactersText(std::string_view typed,
                                        const FlashCardT* except) const {
  std::string text;
  for (const std::string& character : CharactersOf(typed, except))
    text += (text.empty() ? "" : ", ") + Printable(character);
  return text;
}

std::string MissLine(const std::string& typed, const FlashCardT& card,
                     const RomajiIndex& index) {
  const std::string others = index.CharactersText(typed, &card);
  return "You typed \"" + Printable(typed) + "\"" + (others.empty() ? "" : ", which is " + others) +
         ".";
}

// Gives sets_.size() for a name not held, without adding it; Add tells a new set by this.
size_t ConfusionCounter::FindSet(std::string_view set) {
  // A file holds a few set names, mostly one after the other.
  if (last_set_ < sets_.size() && sets_[last_set_] == set) return last_set_;
  size_t i = 0;
  while (i < sets_.size() && sets_[i] != set) ++i;
  if (i < sets_.size()) last_set_ = i;
  return i;
}

void ConfusionCounter::Add(std::string_view set, int64_t id, std::string_view typed,
                           uint64_t row) {
  const CardKey key(FindSet(set), id);
  auto it = key.first < sets_.size() ? cards_.find(key) : cards_.end();
  if (it != cards_.end()) {
    for (Count& count : it->second) {
      if (count.typed == typed) {
        ++count.times;
        count.last_row = row;
        return;
      }
    }
  }
  // When full, the new pair is not stored. Decrement may renumber the sets, so key must not be
  // used after it.
  if (held_ == capacity_) return Decrement();
  if (key.first == sets_.size()) sets_.emplace_back(set);
  cards_[key].push_back(Count{std::string(typed), 1, row});
  ++held_;
}

// Takes one from every count and drops those that reach zero. With a capacity of 2, A at 3 and B
// at 1, a new C leaves just A at 2. Counts can so end up too low, but a pair met more than rows /
// (capacity_ + 1) times is still held at the end.
void ConfusionCounter::Decrement() {
  for (auto card = cards_.begin(); card != cards_.end();) {
    std::vector<Count>& typed = card->second;
    for (Count& count : typed) --count.times;
    const auto gone = std::remove_if(typed.begin(), typed.end(),
                                     [](const Count& count) { return count.times == 0; });
    held_ -= static_cast<size_t>(typed.end() - gone);
    typed.erase(gone, typed.end());
    card = typed.empty() ? cards_.erase(card) : std::next(card);
  }
  if (sets_.size() <= capacity_) return;
  // Only the names of the cards held stay.
  std::vector<std::string> sets;
  std::unordered_map<size_t, size_t> renamed;
  decltype(cards_) cards;
  for (auto& [key, typed] : cards_) {
    // The first card met of a set gives it the next free index: sets 5, 2, 5 become 0, 1, 0. The
    // name is moved out just that once.
    auto [name, fresh] = renamed.emplace(key.first, sets.size());
    if (fresh) sets.push_back(std::move(sets_[key.first]));
    cards.emplace(CardKey(name->second, key.second), std::move(typed));
  }
  sets_ = std::move(sets);
  cards_ = std::move(cards);
  last_set_ = 0;
}

std::vector<Confusion> ConfusionCounter::Pairs() const {
  std::vector<Confusion> pairs;
  pairs.reserve(held_);
  for (const auto& [key, typed] : cards_) {
    for (const Count& count : typed)
      pairs.push_back(Confusion{sets_[key.first], key.second, count.typed, count.times,
                                count.last_row});
  }
  return pairs;
}

Result<std::vector<Confusion>> StatisticsConfusions(const ApplicationStateT& state,
                                                    std::ostream& err) {
  ConfusionCounter counter;
  uint64_t row_number = 0;
  bool unreadable = false;
  const MaybeError error = StatisticsForEachRow(
      PathJoin({state.DataDir, kMistakesFile}), err, [&](const RowView& row) {
        int64_t session, game, id;
        if (unreadable || row.size() != kMistakeColumns ||
            !StatisticsReadMistake(row, &session, &game, &id)) {
          unreadable = true;  // the file is still read to its end for a CSV fault
          return;
        }
        // The running number lets pairs with equal counts be ordered by their latest mistake.
        counter.Add(row[kMistakeSet], id, row[kMistakeTyped], row_number++);
      });
  if (error) return {.error = error};
  if (unreadable) {
    err << "Parsing character id failed.\n";
    return {.error = Error{"cannot read a row of " + std::string(kMistakesFile)}};
  }
  return {.value = counter.Pairs()};
}

}  // namespace qe6
