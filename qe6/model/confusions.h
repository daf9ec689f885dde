// What a learner typed for the cards they missed: which cards a game would
// accept a typed line for, and the pairs of a card and what was typed for
// it that come up most in "mistakes.csv". The miss line that a game says is
// in qe6/screens/miss_line.h.

#ifndef QE6_MODEL_CONFUSIONS_H_
#define QE6_MODEL_CONFUSIONS_H_

#include <re2/set.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qe6/store/qe6sets.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// The pattern a game checks an answer to `card` with: its romaji, as
// written (they are regular expressions), as one repeatable group anchored
// at both ends: ^(shi|si)+$. A line is right when the pattern finds a match
// in it.
std::string AnswerPattern(const FlashCardT& card);

// The cards of the discovered sets, asked which of them a game would accept
// a typed line for: the same patterns and the same matcher as the game.
class RomajiIndex {
 public:
  RomajiIndex() = default;
  // `cards` in set and card order, which the lookups keep.
  explicit RomajiIndex(Deck cards);

  // The cards other than `except` (by set and id: a card loaded twice is
  // one card) whose game accepts `typed`.
  std::vector<const FlashCardT*> CardsAccepting(std::string_view typed,
                                                const FlashCardT* except = nullptr) const;
  // Their characters as a text to show: "し, シ", or "" for none. Past
  // `most` of them, the rest are counted: "あ, い and 3 more".
  std::string CharactersText(std::string_view typed, const FlashCardT* except = nullptr,
                             size_t most = SIZE_MAX) const;

 private:
  Deck cards_;
  // Every card's pattern at once; none when it could not be built, and
  // the patterns are then tried one by one.
  std::shared_ptr<const re2::RE2::Set> patterns_;
};

// A card (by set name and id) and a text typed for it, how many times, the
// row of "mistakes.csv" (counted from 0) where it was last typed, and the
// faces of the drawings it was typed for.
struct Confusion {
  std::string set;
  int64_t id = 0;
  std::string typed;
  int64_t times = 0;
  uint64_t last_row = 0;
  unsigned faces = 0;  // bit (1 << face) for each face (qe6sets.h)

  // The one face other than the gothic it was ever typed in; gothic when
  // it was typed in the gothic face or in more than one.
  int64_t OnlyFace() const;
};

// One of the pairs that come up most: the card's place in the deck, and
// the pair.
struct MixUp {
  size_t card = 0;
  const Confusion* pair = nullptr;
};

// The `most` pairs of `pairs` whose card is in `deck` (by set and id) that
// come up most: more times first, then the one typed more recently, then in
// deck order and by the text typed.
std::vector<MixUp> TopMixUps(const Deck& deck, const std::vector<Confusion>& pairs,
                             size_t most);

// Counts the pairs of a card and a typed text in bounded memory: exact while
// there are at most `capacity` distinct pairs, as in every real history.
// Past that it is the Misra-Gries summary: a pair's count is low by at most
// rows / (capacity + 1), and a pair typed more often than that is kept.
class ConfusionCounter {
 public:
  explicit ConfusionCounter(size_t capacity = 4096) : capacity_(capacity) {}

  void Add(std::string_view set, int64_t id, std::string_view typed, uint64_t row,
           int64_t face = kTypefaceGothic);
  // Every pair held, in no particular order.
  std::vector<Confusion> Pairs() const;
  // Holds `pairs` (of Pairs()) again, to go on counting where a counter
  // left off; false, with nothing held, when they are more than the
  // capacity or a pair comes twice.
  bool Restore(const std::vector<Confusion>& pairs);

 private:
  struct Count {
    std::string typed;
    int64_t times;
    uint64_t last_row;
    unsigned faces;
  };
  // A card by its set (an index into sets_) and id.
  using CardKey = std::pair<size_t, int64_t>;
  struct CardKeyHash {
    size_t operator()(const CardKey& k) const {
      return std::hash<int64_t>()(k.second) * 31 + k.first;
    }
  };
  // The index of `set` in sets_; sets_.size() when it is not there.
  size_t FindSet(std::string_view set);
  // Every pair held and a new one lose one; those at none go, and the set
  // names no pair needs any more when they have grown past the capacity.
  void Decrement();

  size_t capacity_;
  size_t held_ = 0;  // pairs held
  std::vector<std::string> sets_;
  size_t last_set_ = 0;
  // The texts typed for each card: few, so they are searched in turn.
  std::unordered_map<CardKey, std::vector<Count>, CardKeyHash> cards_;
};

// Counts every row of "mistakes.csv" in the data directory `data_dir`. A file or a row
// that cannot be read gives an error, with its message on `err`: the CSV
// reader's, or "Parsing character id failed." for a row whose session, game
// or card id is no number.
Result<std::vector<Confusion>> StatisticsConfusions(const std::string& data_dir,
                                                    std::ostream& err,
                                                    uint64_t* rows = nullptr);

// Goes on counting into `*pairs` (of `*rows` rows so far) the rows appended
// to "mistakes.csv" since it ended at byte `offset`, as a count of the
// whole file would; false when a row cannot be read (or the file), for the
// file to be counted anew.
bool StatisticsConfusionsFrom(const std::string& data_dir, uint64_t offset,
                              std::vector<Confusion>* pairs, uint64_t* rows);

}  // namespace qe6

#endif  // QE6_MODEL_CONFUSIONS_H_
