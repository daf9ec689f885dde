/*
 * Works out which cards would accept a typed line, and which pairs of a card and a typed text come
 * up most. For the pairs, CountMistake checks each row of the mistakes file and feeds it to a
 * ConfusionCounter, whose Pairs() TopMixUps then matches to a deck and ranks. A count can be taken
 * up again: StatisticsConfusionsFrom restores a counter from earlier pairs and reads on from a
 * byte offset. Row numbers run on across both readings, so a higher last_row means typed more
 * recently.
 */
#include "qe6/model/confusions.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/utf8.h"

namespace qe6 {

std::string AnswerPattern(const FlashCardT& card) {
  std::string pattern = "^(";
  for (const std::string& romaji : card.Valid) pattern += romaji + "|";
  // With no romaji the last character is still the "(", and the pattern is ^()+$, which accepts
  // just an empty line.
  if (pattern.back() == '|') pattern.pop_back();
  return pattern + ")+$";
}

namespace {

// The options the game's prompt reads its patterns with: a bad pattern
// accepts nothing and prints nothing.
re2::RE2::Options PatternOptions() { return re2::RE2::Options(re2::RE2::Quiet); }

}  // namespace

RomajiIndex::RomajiIndex(Deck cards) : cards_(std::move(cards)) {
  auto set = std::make_shared<re2::RE2::Set>(PatternOptions(), re2::RE2::UNANCHORED);
  // Patterns go in by card order, one for each card, so the number the set gives a pattern is the
  // card's place in cards_. CardsAccepting relies on that.
  for (const CardRef& card : cards_) {
    // A set holds only patterns that compile: with one that does not, the
    // cards are asked one by one, and that card accepts nothing, as in the
    // game.
    if (set->Add(AnswerPattern(*card), nullptr) < 0) return;
  }
  // patterns_ is filled only once the set has compiled, as a set cannot be matched before that.
  if (set->Compile()) patterns_ = std::move(set);
}

std::vector<const FlashCardT*> RomajiIndex::CardsAccepting(std::string_view typed,
                                                           const FlashCardT* except) const {
  std::vector<const FlashCardT*> cards;
  auto keep = [&](const FlashCardT* card) {
    if (except == nullptr || card->Set != except->Set || card->Id != except->Id)
      cards.push_back(card);
  };
  std::vector<int> matched;
  re2::RE2::Set::ErrorInfo error{};
  // Match gives false both when nothing matches and when it fails. With kNoError, nothing matched
  // and the empty list is the answer; any other kind goes on to the slow way below.
  if (patterns_ && (patterns_->Match(typed, &matched, &error) ||
                    error.kind == re2::RE2::Set::kNoError)) {
    // The set promises no order for its matches; sorting the places brings back set and card
    // order.
    std::sort(matched.begin(), matched.end());
    for (int i : matched) keep(cards_[static_cast<size_t>(i)].get());
    return cards;
  }
  // One pattern at a time: a set of every card that cannot be built, or runs
  // out of memory for a match.
  for (const CardRef& card : cards_) {
    // PartialMatch is enough, because the pattern carries its own anchors.
    const re2::RE2 pattern(AnswerPattern(*card), PatternOptions());
    if (pattern.ok() && re2::RE2::PartialMatch(typed, pattern)) keep(card.get());
  }
  return cards;
}

std::string RomajiIndex::CharactersText(std::string_view typed, const FlashCardT* except,
                                        size_t most) const {
  const std::vector<const FlashCardT*> cards = CardsAccepting(typed, except);
  std::string text;
  for (size_t i = 0; i < cards.size() && i < most; ++i)
    text += (text.empty() ? "" : ", ") + Printable(cards[i]->Character);
  // With 5 cards and `most` at 3, three are written out and " and 2 more" follows.
  if (cards.size() > most) text += " and " + std::to_string(cards.size() - most) + " more";
  return text;
}

size_t ConfusionCounter::FindSet(std::string_view set) {
  // A file holds a few set names, mostly one after the other.
  if (last_set_ < sets_.size() && sets_[last_set_] == set) return last_set_;
  size_t i = 0;
  while (i < sets_.size() && sets_[i] != set) ++i;
  if (i < sets_.size()) last_set_ = i;
  return i;
}

// The mask is compared whole, so a pair typed in two faces equals neither single bit and falls
// through to gothic.
int64_t Confusion::OnlyFace() const {
  for (int64_t face : {kTypefaceMincho, kTypefacePen}) {
    if (faces == 1u << face) return face;
  }
  return kTypefaceGothic;
}

void ConfusionCounter::Add(std::string_view set, int64_t id, std::string_view typed,
                           uint64_t row, int64_t face) {
  const unsigned faces = 1u << face;
  const CardKey key(FindSet(set), id);
  // For a set not seen yet, the key holds sets_.size(), the index the name gets if it is appended
  // below. No card can have that key yet, so the search is skipped.
  auto it = key.first < sets_.size() ? cards_.find(key) : cards_.end();
  if (it != cards_.end()) {
    for (Count& count : it->second) {
      if (count.typed == typed) {
        ++count.times;
        count.last_row = row;
        count.faces |= faces;
        return;
      }
    }
  }
  // A new pair that finds the counter full is not stored: it is spent on lowering the others. With
  // capacity 2 and counts of 3 and 1, a third pair leaves 2 and nothing, and the freed place goes
  // to the next new pair. Returning here also keeps its set name out of sets_.
  if (held_ == capacity_) return Decrement();
  if (key.first == sets_.size()) sets_.emplace_back(set);
  cards_[key].push_back(Count{std::string(typed), 1, row, faces});
  ++held_;
}

void ConfusionCounter::Decrement() {
  for (auto card = cards_.begin(); card != cards_.end();) {
    std::vector<Count>& typed = card->second;
    for (Count& count : typed) --count.times;
    const auto gone = std::remove_if(typed.begin(), typed.end(),
                                     [](const Count& count) { return count.times == 0; });
    // The pairs at zero are counted off before the erase, which makes `gone` invalid.
    held_ -= static_cast<size_t>(typed.end() - gone);
    typed.erase(gone, typed.end());
    card = typed.empty() ? cards_.erase(card) : std::next(card);
  }
  if (sets_.size() <= capacity_) return;
  // Only the names of the cards held stay.
  std::vector<std::string> sets;
  // Old set index to new one, numbered as the cards are met. A name is moved out just the first
  // time its set comes up, since after that the old string no longer holds it.
  std::unordered_map<size_t, size_t> renamed;
  decltype(cards_) cards;
  for (auto& [key, typed] : cards_) {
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
                                count.last_row, count.faces});
  }
  return pairs;
}

// The counter is emptied first, so what it held before is lost even when the pairs are refused.
bool ConfusionCounter::Restore(const std::vector<Confusion>& pairs) {
  *this = ConfusionCounter(capacity_);
  for (const Confusion& pair : pairs) {
    const CardKey key(FindSet(pair.set), pair.id);
    if (key.first == sets_.size()) sets_.emplace_back(pair.set);
    std::vector<Count>& typed = cards_[key];
    const bool twice = std::any_of(typed.begin(), typed.end(),
                                   [&](const Count& count) { return count.typed == pair.typed; });
    // A count of 0 or less is refused too: Decrement removes a pair when it reaches exactly 0, so
    // one that starts there would drop to -1 and hold its place for good.
    if (twice || pair.times <= 0 || held_ == capacity_) {
      *this = ConfusionCounter(capacity_);
      return false;
    }
    typed.push_back(Count{pair.typed, pair.times, pair.last_row, pair.faces});
    ++held_;
  }
  return true;
}

namespace {

// Counts one row of "mistakes.csv", with or without its face; false for a
// row that cannot be read. A face other than the two beside the gothic, or
// none, is the gothic.
bool CountMistake(const RowView& row, uint64_t row_number, ConfusionCounter* counter) {
  int64_t session, game, id;
  if ((row.size() != kMistakeColumns && row.size() != kMistakeColumns + 1) ||
      !StatisticsReadMistake(row, &session, &game, &id))
    return false;
  int64_t face = row.size() > kMistakeFace ? TypefaceNamed(row[kMistakeFace]) : kTypefaceGothic;
  // Add shifts a bit by the face, so an unknown face must be replaced before it gets there.
  if (!IsFaceBesideGothic(face)) face = kTypefaceGothic;
  counter->Add(row[kMistakeSet], id, row[kMistakeTyped], row_number, face);
  return true;
}

}  // namespace

Result<std::vector<Confusion>> StatisticsConfusions(const std::string& data_dir,
                                                    std::ostream& err, uint64_t* rows) {
  ConfusionCounter counter;
  uint64_t row_number = 0;
  bool unreadable = false;
  const MaybeError error = StatisticsForEachRow(
      PathJoin({data_dir, kMistakesFile}), err, [&](const RowView& row) {
        // The file is still read to its end for a CSV fault.
        if (unreadable || !CountMistake(row, row_number, &counter)) {
          unreadable = true;
          return;
        }
        ++row_number;
      });
  // A CSV fault comes before an unreadable row, even when that row stands earlier in the file.
  if (error) return {.error = error};
  if (unreadable) {
    err << "Parsing character id failed.\n";
    return {.error = Error{"cannot read a row of " + std::string(kMistakesFile)}};
  }
  // `*rows` is set on success alone; it is the row count that StatisticsConfusionsFrom needs to go
  // on.
  if (rows) *rows = row_number;
  return {.value = counter.Pairs()};
}

// On false, `*pairs` and `*rows` are left as they were, since both are written after the last row
// has been counted.
bool StatisticsConfusionsFrom(const std::string& data_dir, uint64_t offset,
                              std::vector<Confusion>* pairs, uint64_t* rows) {
  ConfusionCounter counter;
  if (!counter.Restore(*pairs)) return false;
  // After 10 counted rows, the first appended one is row 10, as in a count of the whole file.
  uint64_t row_number = *rows;
  if (!ForEachRowFrom(PathJoin({data_dir, kMistakesFile}), offset, [&](const CsvReader& row) {
        return CountMistake(row.fields(), row_number++, &counter);
      }))
    return false;
  *pairs = counter.Pairs();
  *rows = row_number;
  return true;
}

// The result points into `pairs`, which must outlive it unchanged.
std::vector<MixUp> TopMixUps(const Deck& deck, const std::vector<Confusion>& pairs,
                             size_t most) {
  // The keys view the set names of the deck's cards. A card that is in the deck twice keeps its
  // first place, as emplace does not replace.
  std::map<std::pair<std::string_view, int64_t>, size_t> place;
  for (size_t i = 0; i < deck.size(); ++i)
    place.emplace(std::pair<std::string_view, int64_t>(deck[i]->Set, deck[i]->Id), i);
  std::vector<MixUp> listed;
  for (const Confusion& pair : pairs) {
    auto it = place.find({pair.set, pair.id});
    if (it != place.end()) listed.push_back({it->second, &pair});
  }
  const size_t shown = std::min(listed.size(), most);
  std::partial_sort(listed.begin(), listed.begin() + shown, listed.end(),
                    [](const MixUp& a, const MixUp& b) {
                      // Times and last row are compared with a and b swapped, which puts the
                      // larger first; place and text are not, so the smaller comes first. Of two
                      // pairs typed 5 times, the one last seen in row 40 precedes the one in row
                      // 12.
                      return std::tie(b.pair->times, b.pair->last_row, a.card, a.pair->typed) <
                             std::tie(a.pair->times, a.pair->last_row, b.card, b.pair->typed);
                    });
  listed.resize(shown);
  return listed;
}

}  // namespace qe6
