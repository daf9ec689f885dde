// What start-up reads of the history: the newest sessions and games, shown
// as the last session, and the day streak. From the fold's cache where the
// files are unchanged since it was written, and from what was appended
// where they only grew, so that start-up costs the same however long the
// history.

#ifndef QE6_MODEL_STARTUP_H_
#define QE6_MODEL_STARTUP_H_

#include <cstdint>
#include <optional>
#include <ostream>

#include "qe6/model/streak.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

struct Startup {
  bool sessions_read = false;  // else the streak is none
  DayStreak streak;
  // The reading of the fold's cache, for start-up's other readers (none
  // without the state's FoldCache).
  std::optional<FoldCachePart> cache;
};

// Loads the newest `limit` rows of the sessions file and of the after-image
// and time-trial game files into the state's maps, as StatisticsFromFile
// does (with its messages for a file that cannot be read, on `err`, and the
// session decoder's on `out`), and tells the streak on `today`. With the
// state's FoldCache, the same from the cache as far as it goes.
Startup LoadStartup(ApplicationStateT& state, int64_t today, int64_t limit, std::ostream& out,
                    std::ostream& err);

}  // namespace qe6

#endif  // QE6_MODEL_STARTUP_H_
