#include "qe6/qe6mistakes.h"

#include "qe6/qe6path.h"
#include "qe6/qe6stats.h"
#include "qe6/qe6text.h"

namespace qe6 {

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

void ConfusionCounter::Add(std::string_view set, int64_t id, std::string_view typed,
                           uint64_t row) {
  // The set name's length and the id as fixed-size bytes first, so that no
  // set name or typed text can run into another.
  const uint64_t size = set.size();
  key_.assign(reinterpret_cast<const char*>(&size), sizeof size);
  key_.append(reinterpret_cast<const char*>(&id), sizeof id);
  key_ += set;
  key_ += typed;
  if (auto it = counts_.find(key_); it != counts_.end()) {
    ++it->second.times;
    it->second.last_row = row;
    return;
  }
  if (counts_.size() < capacity_) {
    counts_.emplace(key_, Count{std::string(set), id, std::string(typed), 1, row});
    return;
  }
  // Full: this pair and every pair held lose one, and those at none go.
  for (auto it = counts_.begin(); it != counts_.end();) {
    it = --it->second.times == 0 ? counts_.erase(it) : std::next(it);
  }
}

std::vector<Confusion> ConfusionCounter::Pairs() const {
  std::vector<Confusion> pairs;
  pairs.reserve(counts_.size());
  for (const auto& [key, c] : counts_)
    pairs.push_back(Confusion{c.set, c.id, c.typed, c.times, c.last_row});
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
