// The lines of "learn new kana": where a learner stands on the path, what
// keeps the next row closed, the line at start-up, a new card's
// look-alikes, and what the path names that no set has.

#ifndef QE6_SCREENS_KANA_PATH_H_
#define QE6_SCREENS_KANA_PATH_H_

#include <string>
#include <vector>

#include "qe6/model/kana_path.h"
#include "qe6/model/path_line.h"
#include "qe6/text/datetime.h"

namespace qe6 {

// "Row 3 of 25: さ し す せ そ." for the next row, or the line that says every
// row is learnt.
std::string PathWhereText(const KanaPath& path, const PathStanding& standing);

// While the next row is closed, the rule that opens it, naming the cards
// that keep it closed: "さ opens when し and す are answered right on
// another day." Empty when it is open.
std::string PathRuleText(const KanaPath& path, const PathStanding& standing);

// The line under the day streak at `now`: "5 kana are due; learn new kana:
// row た is next."
std::string PathStartupText(const PathLine& line, const DateTime& now);

// "Looks like ツ (tsu): シ's short strokes lie flatter." for each group.
std::vector<std::string> LookAlikeHintLines(const std::vector<LookAlikeHint>& hints);

// One line for each set and each card the path names that no set has.
std::vector<std::string> PathUnknownLines(const KanaPath& path);

}  // namespace qe6

#endif  // QE6_SCREENS_KANA_PATH_H_
