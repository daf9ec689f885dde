// The statistics files: five CSV files in the data directory that only ever
// grow. "sessions.csv", "game_time_trial.csv" and "game_after_image.csv"
// hold one row per session or game; "results_time_trial.csv" one row per
// answered card of a time trial; "mistakes.csv" one row per wrong answer of
// either game, with what was typed. This unit is their face: the table of
// the files, the records turned into rows and back, the making of missing
// files and the loading of the most recent records. Their writing, under
// the lock, is in stats_write.h. The selectors, headers and row codecs
// (STATS_LOAD_*, statistics_session_to_row…) keep the names they were
// first given, in their own case.

#ifndef QE6_STORE_QE6STATS_H_
#define QE6_STORE_QE6STATS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
  kMistakeColumns,
  // The face a missed drawing was in, empty for the gothic face: a column
  // only of the files that have grown it (FILE_HEADERS_MISTAKES_FACES).
  kMistakeFace = kMistakeColumns
};

using Row = std::vector<std::string>;

// The header row of each file: its column names, in the order of the
// enumerations above.
extern const Row FILE_HEADERS_SESSION;
extern const Row FILE_HEADERS_TIME_TRIAL;
extern const Row FILE_HEADERS_AFTER_IMAGE;
extern const Row FILE_HEADERS_TIME_TRIAL_RESULTS;
extern const Row FILE_HEADERS_MISTAKES;
// The mistakes file's header once it records faces: a file is made without
// the column, which an older qe6 would not know, and gains it at the first
// save of a miss in another face (StatisticsAddMistakeFaces).
extern const Row FILE_HEADERS_MISTAKES_FACES;

// The five files, the one table every lookup of a file, its name or its
// columns reads; start-up makes each that is missing. The answers and
// mistakes files have no loader: their selectors are their own.
inline constexpr int64_t STATS_FILE_RESULTS = 3;
inline constexpr int64_t STATS_FILE_MISTAKES = 4;
struct StatisticsFile {
  int64_t selector;
  const char* name;
  const Row* columns;  // the header row
  const Row* grown;    // the longer header a file may have grown to, or null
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
std::string StatisticsHeaderText(const Row& columns);

// The header `file` has in `data_dir`: its grown header when it begins with
// that, else its first (a missing or foreign file included).
const Row& StatisticsColumnsOf(const std::string& data_dir, const StatisticsFile& file);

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

// StatisticsFromFile in its two steps, for a reader that keeps what the
// first found: where the newest `limit` rows start (oldest first) once the
// whole file is checked, each row offered to `observer`; then the rows
// from `from` (the first of those starts) to the end of the file, the
// newest `limit` of them, loaded into the state's map.
MaybeError StatisticsNewestRows(const ApplicationStateT& state, int64_t load, int64_t limit,
                                const RowObserver& observer, std::vector<uint64_t>* newest,
                                std::ostream& err);
void StatisticsLoadRows(ApplicationStateT& state, int64_t load, uint64_t from, int64_t limit,
                        std::ostream& out);

// The session, game and card id of a mistakes row; false when one of them
// cannot be read.
bool StatisticsReadMistake(const RowView& row, int64_t* session, int64_t* game, int64_t* id);

}  // namespace qe6

#endif  // QE6_STORE_QE6STATS_H_
