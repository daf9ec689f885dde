/*
 * Lays a deck's cards out as a path of rows and tells how far along it the records have come.
 * KanaPathOf resolves the rows' text to places in the deck, and PathStandingOf reads the records
 * and recall by those same places, so all of them must follow one deck order. LookAlikeHintsFor
 * stands apart and works on the characters of cards already met.
 */
#include "qe6/model/kana_path.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace qe6 {

namespace {

// The place in `cards` of the card of `set` (places in its order) that
// `romaji` names, or none.
std::optional<size_t> Named(const Deck& cards, const std::vector<size_t>& set,
                            const std::string& romaji) {
  // A first romaji wins over a later one anywhere in the set: with {di, ji} followed by {ji}, the
  // name ji gives the second card.
  for (size_t place : set) {
    const std::vector<std::string>& valid = cards[place]->Valid;
    if (!valid.empty() && valid.front() == romaji) return place;
  }
  for (size_t place : set) {
    const std::vector<std::string>& valid = cards[place]->Valid;
    if (std::find(valid.begin(), valid.end(), romaji) != valid.end()) return place;
  }
  return std::nullopt;
}

}  // namespace

KanaPath KanaPathOf(const std::vector<PathRowText>& rows, const Deck& cards) {
  KanaPath path;
  path.deck = cards;
  // The map sorts sets by name, so their order in the deck is kept separately for the rows added
  // at the end.
  std::vector<std::string> set_order;
  std::map<std::string, std::vector<size_t>> sets;
  for (size_t place = 0; place < cards.size(); ++place) {
    auto [it, added] = sets.try_emplace(cards[place]->Set);
    if (added) set_order.push_back(cards[place]->Set);
    it->second.push_back(place);
  }
  std::vector<bool> placed(cards.size(), false);
  std::set<std::string> told_sets, told_cards;
  // A card goes only where it is first named, so each card of the deck ends up in exactly one row.
  const auto place = [&](size_t card, std::vector<size_t>* row) {
    if (placed[card]) return;
    placed[card] = true;
    row->push_back(card);
  };
  for (const PathRowText& text : rows) {
    auto set = sets.find(text.set);
    if (set == sets.end()) {
      if (told_sets.insert(text.set).second) path.unknown_sets.push_back(text.set);
      continue;
    }
    std::vector<size_t> row;
    for (const std::string& romaji : text.romaji) {
      if (const std::optional<size_t> card = Named(cards, set->second, romaji)) {
        place(*card, &row);
      } else if (std::string name = text.set + ": " + romaji; told_cards.insert(name).second) {
        path.unknown_cards.push_back(std::move(name));
      }
    }
    if (!row.empty()) path.rows.push_back(std::move(row));
  }
  // Cards that no row named follow set by set in deck order, cut at kOwnSetRow: were it 5, 12 such
  // cards would give rows of 5, 5 and 2.
  for (const std::string& name : set_order) {
    std::vector<size_t> row;
    for (size_t card : sets[name]) {
      place(card, &row);
      if (row.size() == kOwnSetRow) path.rows.push_back(std::exchange(row, {}));
    }
    if (!row.empty()) path.rows.push_back(std::move(row));
  }
  return path;
}

PathStanding PathStandingOf(const KanaPath& path, const std::vector<CardRecordT>& records,
                            const std::vector<double>& recall) {
  PathStanding standing;
  // Counting stops at the first row with an unreviewed card: if rows 0, 1 and 3 are reviewed and
  // row 2 isn't, two are introduced.
  for (const std::vector<size_t>& row : path.rows) {
    const bool reviewed = std::all_of(row.begin(), row.end(), [&](size_t place) {
      return records[place].memory.reviewed();
    });
    if (!reviewed) break;
    ++standing.introduced;
  }
  std::vector<bool> learnt(path.deck.size(), false);
  for (size_t r = 0; r < standing.introduced; ++r) {
    for (size_t place : path.rows[r]) {
      learnt[place] = true;
      const CardRecordT& card = records[place];
      // Each card lands in the first list that fits, so one right on a single day and missed last
      // is in one_day and not in missed.
      if (card.right_day == CardRecordT::kNoRightDay) {
        standing.never_right.push_back(place);
      } else if (!card.right_on_two_days) {
        standing.one_day.push_back(place);
      } else if (card.missed_last) {
        standing.missed.push_back(place);
      }
    }
  }
  // Due cards play no part in this, and with no row introduced it is true.
  standing.open =
      standing.never_right.empty() && standing.one_day.empty() && standing.missed.empty();
  for (const DueCards::Card& card : DueCardsOf(records, recall).due) {
    if (learnt[card.place]) standing.due.push_back(card);
  }
  return standing;
}

std::vector<LookAlikeHint> LookAlikeHintsFor(const FlashCardT& card,
                                             const std::vector<const FlashCardT*>& met,
                                             const LookAlikeGroups& groups) {
  std::vector<LookAlikeHint> hints;
  const std::vector<std::string>& characters = groups.characters();
  for (size_t g = 0; g < groups.size(); ++g) {
    const auto members = groups.Group(g);
    if (std::none_of(members.begin(), members.end(),
                     [&](uint32_t m) { return characters[m] == card.Character; }))
      continue;
    LookAlikeHint hint{.like = {}, .hint = groups.Hint(g)};
    for (uint32_t m : members) {
      if (characters[m] == card.Character) continue;
      for (const FlashCardT* other : met) {
        // The search keeps a card that `met` holds twice from being listed twice.
        if (other->Character == characters[m] &&
            std::find(hint.like.begin(), hint.like.end(), other) == hint.like.end())
          hint.like.push_back(other);
      }
    }
    // A group whose other characters haven't been met gives no hint.
    if (!hint.like.empty()) hints.push_back(std::move(hint));
  }
  return hints;
}

}  // namespace qe6
