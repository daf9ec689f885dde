// The writing of the statistics files, all of it under their lock: the
// repairs at start-up, the save of a finished game (all or nothing, see
// journal.h), and what would refuse a save, said before a game.

#ifndef QE6_STORE_STATS_WRITE_H_
#define QE6_STORE_STATS_WRITE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "qe6/store/lock.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/session_ids.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6 {

// The row of the state's current Session, TimeTrial or AfterImage as CSV
// text; "" for another selector.
std::string StatisticsRowText(const ApplicationStateT& state, int64_t load);

// One row per answer of the state's TimeTrial (with STATS_LOAD_TIME_TRIAL;
// other selectors have no answers), sorted by set and card id.
std::string StatisticsResultsText(const ApplicationStateT& state, int64_t game);

// One row per wrong answer of the state's TimeTrial or AfterImage (as
// `game` selects), with the session's game code and the line as typed,
// sorted by set and card id: `columns` fields, which with the face column
// (kMistakeFace) hold the face of a drawing other than the gothic.
std::string StatisticsMistakesText(const ApplicationStateT& state, int64_t game,
                                   size_t columns = kMistakeColumns);

// Whether a wrong answer of the game `game` was to a drawing in a face other
// than the gothic.
bool StatisticsMissesInFaces(const ApplicationStateT& state, int64_t game);

// Under the lock: gives "mistakes.csv" in `data_dir` the face column, once,
// when it has the first header: every row gains an empty face (the gothic,
// the only face before the column), and the file is replaced whole, so that
// a reader sees it before or after, never between. A file that already has
// it, or is not the file it is named, a symbolic link, or missing, is left
// as it is. An error when it cannot be read or replaced.
MaybeError StatisticsAddMistakeFaces(const std::string& data_dir);

// The step of a save that failed.
enum class SaveStep {
  kSessionIds,  // every id up to INT64_MAX is taken: nothing was saved
  kSession,     // nothing was saved
  kGame,        // nothing was saved
  kResults,     // nothing was saved
  kMistakes,    // nothing was saved
  kFinish,      // the journal could not be removed after the last append: undone
};
struct SaveFailure {
  SaveStep step;
  Error error;
};

// Saves the state's finished session: its row, the row of its game
// (`game` selects the time trial or after image record), a time trial's
// answers and the game's mistakes, all or nothing, under the lock of the
// statistics files (see journal.h), waited for as long as it takes and said
// on `err` after a second. The session takes the id after the newest one of
// the sessions file as it is then and after `newest_known`, so that games
// saved by several qe6 at once never share an id; the id is written into
// the state's Session and game record. Files missing by then are made again
// with their header. Repairs go to `err`.
[[nodiscard]] std::optional<SaveFailure> StatisticsSave(ApplicationStateT& state, int64_t game,
                                                        int64_t newest_known, LockWait wait,
                                                        std::ostream& err);

// Before a game of `game` (STATS_LOAD_TIME_TRIAL or STATS_LOAD_AFTER_IMAGE):
// what would make its save fail for certain, said now so that the game is
// not played only to be refused at the end: a journal or a data directory
// in the way (StatisticsSaveBlocker), a file the save appends to that it
// could not (StatisticsAppendBlocker), or a file that holds the last
// session id there is, named with the id. The journal is looked at under
// the lock, waited for as `wait` says: another qe6's save has one while it
// lasts. Reads the ids of the sessions file appended since it was last
// read, as a save does.
[[nodiscard]] MaybeError StatisticsGameBlocker(ApplicationStateT& state, int64_t game,
                                               LockWait wait);

// At start-up, under the lock of the statistics files: finishes what a save
// or an append that was cut short left behind (see StatisticsRepair) and
// removes the temporary files of writes killed before `started` (seconds
// since 1970; a minute before it), then says on `err` what would make every
// save fail (a lock, a journal, a directory that cannot be written, or a
// file that no row can be added to). The lock is waited for
// as `wait` says (the wait is said on `err`); the error is that the wait
// was given up.
[[nodiscard]] MaybeError StatisticsRepairFiles(const ApplicationStateT& state, int64_t started,
                                               LockWait wait, std::ostream& err);

}  // namespace qe6

#endif  // QE6_STORE_STATS_WRITE_H_
