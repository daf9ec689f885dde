// What the after-image view shows of the recorded games, as plain data:
// the newest games with when they were played, the best score, the
// shortest final flash time, and the final flash times of the last games.
// screens/after_image.h prints it.

#ifndef QE6_MODEL_AFTER_IMAGE_HISTORY_H_
#define QE6_MODEL_AFTER_IMAGE_HISTORY_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// The final flash time of a game, which starts at `start_ms` and keeps how
// far it moved: held at the limit of its range.
int64_t FinalFlashMs(const AfterImageT& game, int64_t start_ms);

struct AfterImageHistory {
  struct Game {
    AfterImageT game;
    std::optional<DateTime> start;  // none when its session is not on record
  };
  std::vector<Game> newest;  // the last 20 games, oldest first; none: no game
  AfterImageT best;          // the best score, as a share of the cards
  int64_t shortest_ms = 0;   // the shortest final flash time of every game
  std::vector<int64_t> finals;  // the final flash times of the last 60, oldest first
  // Why the sessions file could not be read: the games' times are unknown.
  std::optional<Error> sessions_unread;
};

// From one streaming pass over "game_after_image.csv" and one over
// "sessions.csv" in `data_dir`. Rows that cannot be read are passed over; a
// games file that cannot be read is an error, said on `err`. With a
// `cache_path` (qe6/store/fold_cache.h), only what was appended to the
// files since the cache was written is read, and the cache kept up.
Result<AfterImageHistory> StatisticsAfterImageHistory(const std::string& data_dir,
                                                      int64_t start_ms, std::ostream& err,
                                                      const std::string& cache_path = "");

}  // namespace qe6

#endif  // QE6_MODEL_AFTER_IMAGE_HISTORY_H_
