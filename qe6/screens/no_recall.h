// Why a screen shows no recall, in the one wording every screen that shows
// recall gives it.

#ifndef QE6_SCREENS_NO_RECALL_H_
#define QE6_SCREENS_NO_RECALL_H_

#include <optional>
#include <string>

#include "qe6/text/result.h"

namespace qe6 {

// "Couldn't read your answers (why)", "Couldn't read sessions.csv (why)" or
// "None of your answers' sessions is in sessions.csv", in that order, for
// a screen to follow with what it cannot show (": no recall to show.");
// "" when the recall is known (`modelled`). A screen says "no answers yet"
// its own way, before this.
std::string NoRecallReason(const std::optional<Error>& answers_unread,
                           const std::optional<Error>& sessions_unread, bool modelled);

}  // namespace qe6

#endif  // QE6_SCREENS_NO_RECALL_H_
