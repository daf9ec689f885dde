// After image in the statistics: the report of a played game and the view
// of the recorded games.

#ifndef QE6_SCREENS_AFTER_IMAGE_H_
#define QE6_SCREENS_AFTER_IMAGE_H_

#include <cstdint>
#include <ostream>

#include "qe6/model/after_image_history.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// A count of milliseconds as a Duration, held at the limits of its range.
Duration MillisecondsDuration(int64_t ms);

// The report of a played game: the score, the completion time, the flash
// time at its start and at its end, and one line per card of `asked`, in
// that order, in the colour of its verdict. A game's record keeps how far
// its flash time moved from where every game starts, `start_ms`, which the
// game knows.
void StatisticsPrintAfterImage(const SessionT& session, const AfterImageT& game,
                               const Deck& asked, int64_t start_ms, std::ostream& out,
                               bool colours = true);

// The view of the recorded games (model/after_image_history.h): the last 20
// games (when, score, change of the flash time), the best score and the
// shortest final flash time ever, and the final flash times of the last 60
// games as a sparkline, oldest on the left. Without a game, it asks for one.
void StatisticsPrintAfterImageHistory(const AfterImageHistory& history, std::ostream& out);

}  // namespace qe6

#endif  // QE6_SCREENS_AFTER_IMAGE_H_
