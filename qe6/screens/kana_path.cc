/*
 * Words a learner's standing on the kana path as sentences: the current row, what opens the next
 * one, the startup line, look-alike hints and notes on unknown names. The functions return text
 * and leave the printing to their callers. Rows and standings hold places, which are indexes into
 * the path's deck, so a standing must belong to the path it is passed with.
 */
#include "qe6/screens/kana_path.h"

#include "qe6/text/utf8.h"

namespace qe6 {

namespace {

// The most cards a sentence names before "and N more".
constexpr size_t kNamed = 5;

// "a", "a and b", "a, b and c"; past kNamed, "a, b, c, d, e and 3 more".
std::string ListText(const std::vector<std::string>& names) {
  std::string text;
  const size_t shown = names.size() > kNamed ? kNamed : names.size();
  for (size_t i = 0; i < shown; ++i) {
    // The last name is joined by " and " only when no name is left out; in a cut list the count of
    // the others takes the " and ".
    if (i > 0) text += i + 1 == shown && names.size() <= kNamed ? " and " : ", ";
    text += names[i];
  }
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text;
}

std::string CharactersOf(const KanaPath& path, const std::vector<size_t>& places,
                         const char* between) {
  std::string text;
  for (size_t place : places) {
    if (!text.empty()) text += between;
    text += Printable(path.deck[place]->Character);
  }
  return text;
}

std::string NextRowName(const KanaPath& path, const PathStanding& standing) {
  // A row is named after its first card. Nothing is checked here, so the path must still have a
  // row at `introduced`, and that row must hold a card.
  return Printable(path.deck[path.rows[standing.introduced].front()]->Character);
}

// "し and す are answered right on another day"
std::string Clause(const KanaPath& path, const std::vector<size_t>& cards, const char* what) {
  std::vector<std::string> names;
  for (size_t place : cards) names.push_back(Printable(path.deck[place]->Character));
  // Needs at least one card, which PathRuleText makes sure of; one takes "is", more take "are".
  return ListText(names) + (cards.size() == 1 ? " is" : " are") + " answered right " + what;
}

}  // namespace

std::string PathWhereText(const KanaPath& path, const PathStanding& standing) {
  // Comes first because without rows there is neither a row to name nor one to have learnt.
  if (path.rows.empty()) return "The path holds no card of your sets.";
  if (standing.complete(path))
    return "You have learnt all " + std::to_string(path.rows.size()) + " rows of the path.";
  // `introduced` counts from 0 and the text from 1, so 3 reads as "Row 4".
  return WrapWords("Row " + std::to_string(standing.introduced + 1) + " of " +
                   std::to_string(path.rows.size()) + ": " +
                   CharactersOf(path, path.rows[standing.introduced], " ") + ".");
}

std::string PathRuleText(const KanaPath& path, const PathStanding& standing) {
  // Empty when there is nothing to wait for: the next row is open already, or none is left.
  if (standing.open || standing.complete(path)) return "";
  std::vector<std::string> clauses;
  if (!standing.never_right.empty())
    clauses.push_back(Clause(path, standing.never_right, "on two days"));
  if (!standing.one_day.empty())
    clauses.push_back(Clause(path, standing.one_day, "on another day"));
  if (!standing.missed.empty()) clauses.push_back(Clause(path, standing.missed, "again"));
  std::string text = NextRowName(path, standing) + " opens when ";
  // Two clauses read "A, and B", three "A, B, and C". The comma before "and" sets clauses apart
  // from the names joined by "and" within them.
  for (size_t i = 0; i < clauses.size(); ++i)
    text += (i == 0 ? "" : i + 1 == clauses.size() ? ", and " : ", ") + clauses[i];
  return WrapWords(text + ".");
}

std::string PathStartupText(const PathLine& line, const DateTime& now) {
  const size_t due = line.DueAt(now);
  std::string text = due == 0   ? "No kana is due"
                     : due == 1 ? "1 kana is due"
                                : std::to_string(due) + " kana are due";
  // The order matters: `next` is empty also when there is no row at all, so only after this test
  // does an empty `next` mean that every row is learnt.
  if (!line.any_row) return text + ".";
  if (line.next.empty()) return WrapWords(text + "; you have learnt every row of the path.");
  return WrapWords(text + "; learn new kana: row " + Printable(line.next) + " is next.");
}

std::vector<std::string> LookAlikeHintLines(const std::vector<LookAlikeHint>& hints) {
  std::vector<std::string> lines;
  for (const LookAlikeHint& hint : hints) {
    std::vector<std::string> names;
    for (const FlashCardT* card : hint.like) {
      // Only the first valid answer is shown, in brackets; a card with none has its character
      // alone.
      names.push_back(Printable(card->Character) +
                      (card->Valid.empty() ? "" : " (" + Printable(card->Valid.front()) + ")"));
    }
    std::string line = "Looks like " + ListText(names);
    if (!hint.hint.empty()) line += ": " + Printable(hint.hint);
    // Adds a full stop only where the hint does not end its own sentence. The line is never empty
    // here, so back() has a character to read.
    if (line.back() != '.' && line.back() != '!' && line.back() != '?') line += '.';
    lines.push_back(WrapWords(line));
  }
  return lines;
}

// One line per unknown name, sets before cards, and unlike the sentences above they are not
// wrapped.
std::vector<std::string> PathUnknownLines(const KanaPath& path) {
  std::vector<std::string> lines;
  for (const std::string& set : path.unknown_sets)
    lines.push_back("qe6: the path names a set you do not have, " + Printable(set) +
                    ": its rows are skipped.");
  for (const std::string& card : path.unknown_cards)
    lines.push_back("qe6: the path names a card no set has, " + Printable(card) +
                    ": it is skipped.");
  return lines;
}

}  // namespace qe6
