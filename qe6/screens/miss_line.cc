#include "qe6/screens/miss_line.h"

#include "qe6/text/utf8.h"

namespace qe6 {

std::string MissLine(const std::string& typed, const FlashCardT& card,
                     const RomajiIndex& index) {
  const std::string others = index.CharactersText(typed, &card, kMissLineCharacters);
  return "You typed \"" + Printable(typed) + "\"" + (others.empty() ? "" : ", which is " + others) +
         ".";
}

}  // namespace qe6
