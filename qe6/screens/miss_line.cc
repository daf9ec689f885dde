/*
 * Looks up the raw typed text in the index but quotes its printable form, dropping the "which is"
 * clause when no character matches.
 */
#include "qe6/screens/miss_line.h"

#include "qe6/text/utf8.h"

namespace qe6 {

std::string MissLine(const std::string& typed, const FlashCardT& card,
                     const RomajiIndex& index) {
  const std::string others = index.CharactersText(typed, &card, kMissLineCharacters);
  size_t cut;
  const std::string shown = PrintableCut(typed, &cut);
  return "You typed \"" + shown + "\"" + CutNote(cut) +
         (others.empty() ? "" : ", which is " + others) + ".";
}

}  // namespace qe6
