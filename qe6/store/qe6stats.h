// The statistics files: five CSV files in the data directory that only ever
// grow. "sessions.csv", "game_time_trial.csv" and "game_after_image.csv"
// hold one row per session or game; "results_time_trial.csv" one row per
// answered card of a time trial; "mistakes.csv" one row per wrong answer of
// either game, with what was typed. This unit creates them, appends to them, loads their most
// recent records, and turns records into rows and back.

#ifndef QE6_STORE_QE6STATS_H_
#define QE6_STORE_QE6STATS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/store/journal.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/csv.h"
#include "qe6/text/result.h"

namespace qe6 {

// Selectors. DO NOT CHANGE THESE VALUES.
inline constexpr int64_t STATS_LOAD_SESSION = 0;
inline constexpr int64_t STATS_LOAD_TIME_TRIAL = 1;
inline constexpr int64_t STATS_LOAD_AFTER_IMAGE = 2;

inline constexpr char kSessionsFile[] = "sessions.csv";
inline constexpr char kTimeTrialFile[] = "game_time_trial.csv";
inline constexpr char kAfterImageFile[] = "game_after_image.csv";
inline constexpr char kTimeTrialResultsFile[] = "results_time_trial.csv";
inline constexpr char kMistakesFile[] = "mistakes.csv";

// The columns of each file, in file order: rows already on disk keep it.
// Fields are read and written by these names, so that a misspelt column is
// a compile error, never a lookup that fails at run time.
enum SessionColumn {
  kSessionVers, kSessionId, kSessionLang, kSessionType, kSessionGame, kSessionStart,
  kSessionEnd, kSessionColumns
};
enum TimeTrialColumn {
  kTimeTrialVers, kTimeTrialSession, kTimeTrialSuccess, kTimeTrialFailure, kTimeTrialTotal,
  kTimeTrialColumns
};
enum AfterImageColumn {
  kAfterImageVers, kAfterImageSession, kAfterImageScore, kAfterImageMax, kAfterImageDelta,
  kAfterImageColumns
};
enum ResultColumn {
  kResultVers, kResultSession, kResultCharacter, kResultSet, kResultResult, kResultDuration,
  kResultColumns
};
enum MistakeColumn {
  kMistakeVers, kMistakeSession, kMistakeGame, kMistakeSet, kMistakeCharacter, kMistakeTyped,
  kMistakeColumns
};

using Row = std::vector<std::string>;

// The header row of each file: its column names, in the order of the
// enumerations above.
extern const Row FILE_HEADERS_SESSION;
extern const Row FILE_HEADERS_TIME_TRIAL;
extern const Row FILE_HEADERS_AFTER_IMAGE;
extern const Row FILE_HEADERS_TIME_TRIAL_RESULTS;
extern const Row FILE_HEADERS_MISTAKES;

// The five files, the one table every lookup of a file, its name or its
// columns reads; start-up makes each that is missing. The answers and
// mistakes files have no loader: their selectors are their own.
inline constexpr int64_t STATS_FILE_RESULTS = 3;
inline constexpr int64_t STATS_FILE_MISTAKES = 4;
struct StatisticsFile {
  int64_t selector;
  const char* name;
  const Row* columns;  // the header row
};
extern const StatisticsFile ENSURE_FILES[5];
// The file of a selector; null for any other value.
const StatisticsFile* StatisticsFileOf(int64_t selector);

// A row as the reader hands it out, without copies.
using RowView = std::vector<std::string_view>;
RowView ViewOf(const Row& row);

Row statistics_session_to_row(const SessionT& container);
Row statistics_time_trial_to_row(const TimeTrialT& container);
Row statistics_after_image_to_row(const AfterImageT& container);
Row statistics_time_trial_result_to_row(const TimeTrialT& game,
                                        const TimeTrialResultT& container);

// Decoders read the fields in column order and stop at the first one that
// cannot be read, which keeps what the failed conversion gives (0, the
// nearest 64-bit limit, the zero date-time); later fields keep their value.
// `row` has at least as many fields as the file's columns. A session field
// after the id that cannot be read prints its message to `out`, without a
// line end.
bool statistics_session_from_row(SessionT& container, const RowView& row, std::ostream& out);
bool statistics_time_trial_from_row(TimeTrialT& container, const RowView& row);
bool statistics_after_image_from_row(AfterImageT& container, const RowView& row);
// Fills Result and Duration; returns the card id, or -1 when the id or the
// duration cannot be read.
int64_t statistics_time_trial_result_from_row(TimeTrialResultT& container,
                                              const RowView& row);

// The card id, result and duration of an answer row; false when the id or
// the duration cannot be read (`*right` and `*duration` are set as far as
// they were read). Without `duration` the row is only checked, cheaply.
bool StatisticsReadAnswer(const RowView& row, int64_t* id, bool* right, Duration* duration);

// Creates every missing file with its header row, each whole or not at all;
// a file that exists is never touched. Fails at the first file that cannot
// be made, whose header cannot be written, or whose state cannot be known
// (any error but "does not exist", or a dangling symbolic link).
MaybeError StatisticsEnsureNeededFiles(const ApplicationStateT& state);

// A file's header row as it is written, with its line feed.
std::string StatisticsHeaderText(const StatisticsFile& file);

// Opens a statistics file for reading, giving its descriptor. One that
// cannot be opened, or is not a regular file, is an error, with its
// message on `err`: "Session statistics file not found." or the CSV
// reader's read error.
Result<int> StatisticsOpen(const std::string& path, std::ostream& err);

// Says on `err` that the statistics file `path` could not be read as CSV,
// with the reader's `error`, and gives that error.
Error StatisticsCsvFault(const std::string& path, const Error& error, std::ostream& err);

// Calls `row` with every row of a statistics file past its header. An
// error, with its message on `err` (as StatisticsOpen's, or the CSV
// reader's fault), when the file cannot be read whole.
MaybeError StatisticsForEachRow(const std::string& path, std::ostream& err,
                                const std::function<void(const RowView&)>& row);

// Loads the records of the last `limit` rows of the selected file into the
// state's map for it, newest first (an earlier row of the same session wins).
// The whole file is checked; a fault loads nothing. Messages go to `err`,
// the session decoder's to `out`.
MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              std::ostream& out, std::ostream& err);

// Sees every row of a file as StatisticsFromFile passes over it: read past
// with CsvReader::Skip, so that its fields are looked up with field().
using RowObserver = std::function<void(const CsvReader& row)>;
// StatisticsFromFile that also offers every row of the file to `observer`
// (when not empty), in file order: the day streak takes the day of each.
// After a fault the rows seen before it were offered.
MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              const RowObserver& observer, std::ostream& out,
                              std::ostream& err);

// The row of the state's current Session, TimeTrial or AfterImage as CSV
// text; "" for another selector.
std::string StatisticsRowText(const ApplicationStateT& state, int64_t load);

// One row per answer of the state's TimeTrial (with STATS_LOAD_TIME_TRIAL;
// other selectors have no answers), sorted by set and card id.
std::string StatisticsResultsText(const ApplicationStateT& state, int64_t game);

// One row per wrong answer of the state's TimeTrial or AfterImage (as
// `game` selects), with the session's game code and the line as typed,
// sorted by set and card id.
std::string StatisticsMistakesText(const ApplicationStateT& state, int64_t game);

// The session, game and card id of a mistakes row; false when one of them
// cannot be read.
bool StatisticsReadMistake(const RowView& row, int64_t* session, int64_t* game, int64_t* id);

// The largest session id in the last rows of the statistics file `path`
// (the second field of every one; rows whose id cannot be read are passed
// over), or -1.
int64_t StatisticsNewestSessionId(const std::string& path);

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
// statistics files (see qe6save.h), waited for as long as it takes and said
// on `err` after a second. The session takes the id after the newest one of
// the sessions file as it is then and after `newest_known`, so that games
// saved by several qe6 at once never share an id; the id is written into
// the state's Session and game record. Files missing by then are made again
// with their header. Repairs go to `err`.
[[nodiscard]] std::optional<SaveFailure> StatisticsSave(ApplicationStateT& state, int64_t game,
                                                        int64_t newest_known, LockWait wait,
                                                        std::ostream& err);

// Before a game: what would make its save fail for certain, said now so
// that the game is not played only to be refused at the end: a journal or
// a data directory in the way (StatisticsSaveBlocker), or a file that holds
// the last session id there is, named with the id. Reads the ids of the
// sessions file appended since it was last read, as a save does.
[[nodiscard]] MaybeError StatisticsGameBlocker(ApplicationStateT& state);

// At start-up, under the lock of the statistics files: finishes what a save
// or an append that was cut short left behind (see StatisticsRepair) and
// removes the temporary files of writes killed before `started` (seconds
// since 1970; a minute before it), then says on `err` what would make every
// save fail (a lock, a journal or a directory that cannot be written). The lock is waited for
// as `wait` says (the wait is said on `err`); the error is that the wait
// was given up.
[[nodiscard]] MaybeError StatisticsRepairFiles(const ApplicationStateT& state, int64_t started,
                                               LockWait wait, std::ostream& err);

}  // namespace qe6

#endif  // QE6_STORE_QE6STATS_H_
