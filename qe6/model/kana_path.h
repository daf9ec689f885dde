// A beginner's path through the kana, a row at a time: the rows resolved
// against the cards of the sets, where a learner stands on it (the rows
// introduced, whether the next is open and what keeps it closed, what is
// due among the rows learnt), and the look-alikes a new card should be
// told apart from.

#ifndef QE6_MODEL_KANA_PATH_H_
#define QE6_MODEL_KANA_PATH_H_

#include <cstddef>
#include <string>
#include <vector>

#include "qe6/model/due.h"
#include "qe6/store/kana_path.h"
#include "qe6/store/look_alikes.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// Cards without a place on the path are learnt in their set's order, this
// many a row.
inline constexpr size_t kOwnSetRow = 5;

struct KanaPath {
  // The cards the path is made of, as given (every card of every set, in
  // set order): the deck whose history tells where the learner stands, the
  // same as that of the views of every card.
  Deck deck;
  // Each row's cards, as places in `deck`.
  std::vector<std::vector<size_t>> rows;
  // What the path names that no set has, each once, in path order: sets
  // ("katakana") whose rows are skipped, and cards ("hiragana: xa").
  std::vector<std::string> unknown_sets;
  std::vector<std::string> unknown_cards;
};

// Resolves `rows` against `cards` (every card of every set, advanced ones
// too, each set in its order). A romaji names the first card of the row's
// set whose first romaji it is, else the first that takes it among its
// romaji. A card named again stays where it was first named; a row left
// without a card is dropped. The cards that no row names follow, each
// set's in its order, kOwnSetRow cards a row: a set without a path of its
// own, or cards added to a set after its path was written.
KanaPath KanaPathOf(const std::vector<PathRowText>& rows, const Deck& cards);

struct PathStanding {
  // The leading rows of which every card has been reviewed.
  size_t introduced = 0;
  // Whether the next row opens: every card of the rows introduced was
  // answered right last, and answered right on two different days.
  bool open = true;
  // The cards that keep it closed, as places in the deck, in path order:
  // never answered right, right on one day only, and right on two days but
  // missed last.
  std::vector<size_t> never_right;
  std::vector<size_t> one_day;
  std::vector<size_t> missed;
  // The due cards of the rows introduced, as DueCardsOf orders them.
  std::vector<DueCards::Card> due;
  bool complete(const KanaPath& path) const { return introduced == path.rows.size(); }
};

// Where a learner stands on `path`, by the `records` of its deck (with the
// memory model) and their `recall` now (RecallsNow).
PathStanding PathStandingOf(const KanaPath& path, const std::vector<CardRecordT>& records,
                            const std::vector<double>& recall);

// A group of the look-alike table that holds a new card and cards met
// before it: those cards (in the table's order) and the group's hint.
struct LookAlikeHint {
  std::vector<const FlashCardT*> like;
  std::string hint;
};

// The groups of `groups` in which `card`'s character stands with the
// characters of cards among `met`, each group once.
std::vector<LookAlikeHint> LookAlikeHintsFor(const FlashCardT& card,
                                             const std::vector<const FlashCardT*>& met,
                                             const LookAlikeGroups& groups);

}  // namespace qe6

#endif  // QE6_MODEL_KANA_PATH_H_
