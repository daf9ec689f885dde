/*
 * Turns statistics records into CSV rows and back, creates missing files and loads the newest
 * records into the application state. ENSURE_FILES ties each selector to a file name and its
 * headers. Loading takes two passes: StatisticsNewestRows checks the whole file and keeps only row
 * offsets, then StatisticsLoadRows reads again from the oldest of them and decodes. The first pass
 * has to succeed before the second runs, since the second reports no read error. Row codecs find
 * fields by the column enumerations, so headers, enumerations and codecs must change together.
 */
#include "qe6/store/qe6stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>

#include "qe6/store/file_end.h"
#include "qe6/store/path.h"
#include "qe6/text/csv.h"
#include "qe6/text/utf8.h"
#include "qe6/text/version.h"

namespace qe6 {

// The order must be that of SessionColumn: the codecs go by the enumeration and never look at
// these names. The count matters too, as loading passes over a row that has another number of
// fields.
const Row FILE_HEADERS_SESSION = {"program_vers", "session_id",    "session_lang",
                                  "session_type", "session_game",  "session_start",
                                  "session_end"};
const Row FILE_HEADERS_TIME_TRIAL = {"program_vers", "session_id", "game_success",
                                     "game_failure", "game_total"};
const Row FILE_HEADERS_AFTER_IMAGE = {"program_vers", "session_id", "game_score", "game_max",
                                      "game_delta"};
const Row FILE_HEADERS_TIME_TRIAL_RESULTS = {"program_vers", "session_id", "character_id",
                                             "set",          "result",     "duration"};
const Row FILE_HEADERS_MISTAKES = {"program_vers", "session_id",   "session_game",
                                   "set",          "character_id", "typed"};
// The new column comes last, at index 6, so the first six keep their index in both forms of the
// file and one reader serves both.
const Row FILE_HEADERS_MISTAKES_FACES = {"program_vers", "session_id",   "session_game", "set",
                                         "character_id", "typed",        "face"};

// Only the mistakes file has a second header. A new file gets the header in the third column of
// this table, never the grown one.
const StatisticsFile ENSURE_FILES[5] = {
    {STATS_LOAD_SESSION, kSessionsFile, &FILE_HEADERS_SESSION, nullptr},
    {STATS_LOAD_TIME_TRIAL, kTimeTrialFile, &FILE_HEADERS_TIME_TRIAL, nullptr},
    {STATS_LOAD_AFTER_IMAGE, kAfterImageFile, &FILE_HEADERS_AFTER_IMAGE, nullptr},
    {STATS_FILE_RESULTS, kTimeTrialResultsFile, &FILE_HEADERS_TIME_TRIAL_RESULTS, nullptr},
    {STATS_FILE_MISTAKES, kMistakesFile, &FILE_HEADERS_MISTAKES, &FILE_HEADERS_MISTAKES_FACES},
};

// The result points into the table, so it stays valid and is not freed.
const StatisticsFile* StatisticsFileOf(int64_t selector) {
  for (const StatisticsFile& file : ENSURE_FILES) {
    if (file.selector == selector) return &file;
  }
  return nullptr;
}

std::string StatisticsHeaderText(const StatisticsFile& file) {
  return StatisticsHeaderText(*file.columns);
}

std::string StatisticsHeaderText(const Row& columns) {
  std::string header;
  CsvAppendRow(columns, &header);
  return header;
}

// Looks at the file itself on each call, since its header may have grown in the meantime. Any
// doubt, such as a file that cannot be opened, gives the first header.
const Row& StatisticsColumnsOf(const std::string& data_dir, const StatisticsFile& file) {
  if (file.grown == nullptr) return *file.columns;
  const int fd = OpenRegular(PathJoin({data_dir, file.name}), O_RDONLY);
  if (fd < 0) return *file.columns;
  struct stat st;
  // The size is only used once fstat has filled it in. A negative result from HeaderEnd means that
  // the file does not start with the grown header.
  const bool grown = fstat(fd, &st) == 0 &&
                     HeaderEnd(fd, st.st_size, StatisticsHeaderText(*file.grown)) >= 0;
  close(fd);
  return grown ? *file.grown : *file.columns;
}

namespace {

// Reads an integer field into `*field`, which keeps the failed value.
bool ReadInt(const RowView& row, int column, int64_t* field) {
  return ParseInt64(row[column], field);
}

}  // namespace

// Gives the error back so that a caller can report it and return it in one statement.
Error StatisticsCsvFault(const std::string& path, const Error& error, std::ostream& err) {
  err << "CSV parse error occured for " << path << " - " << error.message << "\n";
  return error;
}

// On success the caller owns the descriptor and closes it; on failure the value is -1.
Result<int> StatisticsOpen(const std::string& path, std::ostream& err) {
  std::string refusal;
  int fd = OpenRegular(path, O_RDONLY, &refusal);
  if (fd >= 0) return {.value = fd};
  // An empty refusal means that the open itself failed and errno holds the reason. A filled one
  // means that OpenRegular turned the file down, which is reported like a CSV read error.
  if (refusal.empty()) {
    err << "Session statistics file not found.\n";
    return {.value = -1, .error = ErrnoError("open", path)};
  }
  return {.value = -1,
          .error = StatisticsCsvFault(path, Error{"read error: " + refusal}, err)};
}

// Rows are handed out as they are read, so those before a fault have already been seen when the
// error is returned; a caller that wants all or nothing must drop what it gathered. The fields are
// views, so `row` copies what it keeps.
MaybeError StatisticsForEachRow(const std::string& path, std::ostream& err,
                                const std::function<void(const RowView&)>& row) {
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return open_error;
  CsvReader reader(fd);
  reader.Skip();  // the header
  while (reader.Next()) row(reader.fields());
  // The reader only borrows the descriptor, so it is closed here, on success and on a fault alike.
  close(fd);
  if (reader.error()) return StatisticsCsvFault(path, *reader.error(), err);
  return std::nullopt;
}

// The views point into the strings of `row`, which must outlive them and stay unchanged.
RowView ViewOf(const Row& row) { return RowView(row.begin(), row.end()); }

// A session is written with the version it carries, which loading reads back; the other records
// have no such field and are stamped with the running version.
Row statistics_session_to_row(const SessionT& c) {
  Row row(kSessionColumns);
  row[kSessionVers] = c.Vers;
  row[kSessionId] = std::to_string(c.Id);
  row[kSessionLang] = std::to_string(c.Lang);
  row[kSessionType] = std::to_string(c.Taip);
  row[kSessionGame] = std::to_string(c.Game);
  row[kSessionStart] = DateTimeText(c.Start);
  row[kSessionEnd] = DateTimeText(c.End);
  return row;
}

Row statistics_time_trial_to_row(const TimeTrialT& c) {
  Row row(kTimeTrialColumns);
  row[kTimeTrialVers] = QE_6_VERSION;
  row[kTimeTrialSession] = std::to_string(c.Session);
  row[kTimeTrialSuccess] = std::to_string(c.Success);
  row[kTimeTrialFailure] = std::to_string(c.Failure);
  row[kTimeTrialTotal] = std::to_string(c.Total);
  return row;
}

Row statistics_after_image_to_row(const AfterImageT& c) {
  Row row(kAfterImageColumns);
  row[kAfterImageVers] = QE_6_VERSION;
  row[kAfterImageSession] = std::to_string(c.session);
  row[kAfterImageScore] = std::to_string(c.score);
  row[kAfterImageMax] = std::to_string(c.max);
  row[kAfterImageDelta] = std::to_string(c.delta);
  return row;
}

Row statistics_time_trial_result_to_row(const TimeTrialT& game, const TimeTrialResultT& c) {
  Row row(kResultColumns);
  row[kResultVers] = QE_6_VERSION;
  row[kResultSession] = std::to_string(game.Session);
  // An answer without a card leaves both the id and the set empty, so the row still has all its
  // columns.
  row[kResultCharacter] = c.Character ? std::to_string(c.Character->Id) : "";
  row[kResultSet] = c.Character ? c.Character->Set : "";
  row[kResultResult] = c.Result ? '1' : '0';
  row[kResultDuration] = DurationText(c.Duration);
  return row;
}

// A bad id fails without a message, while later fields name themselves. With an unreadable game,
// the version, id, language and type are already set and both times are as they were before the
// call.
bool statistics_session_from_row(SessionT& c, const RowView& row, std::ostream& out) {
  c.Vers = std::string(row[kSessionVers]);
  if (!ReadInt(row, kSessionId, &c.Id)) return false;
  // The table keeps the fields in column order next to their messages; its pointers lead into `c`,
  // so the loop fills the record directly.
  struct IntField {
    int column;
    int64_t* field;
    const char* message;
  } ints[] = {
      {kSessionLang, &c.Lang, "Error parsing session lang!"},
      {kSessionType, &c.Taip, "Error parsing session type!"},
      {kSessionGame, &c.Game, "Error parsing session game!"},
  };
  for (const IntField& f : ints) {
    if (!ReadInt(row, f.column, f.field)) {
      out << f.message;  // no line end: it runs into what follows
      return false;
    }
  }
  struct TimeField {
    int column;
    DateTime* field;
    const char* message;
  } times[] = {
      {kSessionStart, &c.Start, "Error parsing session start date!"},
      {kSessionEnd, &c.End, "Error parsing session end date!"},
  };
  for (const TimeField& f : times) {
    auto [t, err] = ParseDateTime(row[f.column]);
    *f.field = err ? DateTime() : t;
    if (err) {
      out << f.message;
      return false;
    }
  }
  return true;
}

// The chain stops at the first field that fails: with a bad failure count, Session and Success are
// set and Total is untouched. The version column is not read.
bool statistics_time_trial_from_row(TimeTrialT& c, const RowView& row) {
  return ReadInt(row, kTimeTrialSession, &c.Session) &&
         ReadInt(row, kTimeTrialSuccess, &c.Success) &&
         ReadInt(row, kTimeTrialFailure, &c.Failure) && ReadInt(row, kTimeTrialTotal, &c.Total);
}

bool statistics_after_image_from_row(AfterImageT& c, const RowView& row) {
  return ReadInt(row, kAfterImageSession, &c.session) &&
         ReadInt(row, kAfterImageScore, &c.score) && ReadInt(row, kAfterImageMax, &c.max) &&
         ReadInt(row, kAfterImageDelta, &c.delta);
}

// The answer is right only when the field is exactly "1"; any other text counts as wrong and is no
// error. The id is written in both modes.
bool StatisticsReadAnswer(const RowView& row, int64_t* id, bool* right, Duration* duration) {
  if (!ParseInt64(row[kResultCharacter], id)) return false;
  // Nothing is written to `right` on this path, so a caller that only checks may pass null for
  // both.
  if (duration == nullptr) return DurationTextIsValid(row[kResultDuration]);
  *right = row[kResultResult] == "1";
  *duration = 0;
  return ReadDuration(row[kResultDuration], duration);
}

// -1 cannot be mistaken for a card, since Ids are positions counted from 0.
int64_t statistics_time_trial_result_from_row(TimeTrialResultT& c, const RowView& row) {
  int64_t id;
  if (!StatisticsReadAnswer(row, &id, &c.Result, &c.Duration)) return -1;
  return id;
}

MaybeError StatisticsEnsureNeededFiles(const ApplicationStateT& state) {
  // Files made before a failure stay. Calling this again leaves them alone and goes on to those
  // still missing.
  for (const StatisticsFile& file : ENSURE_FILES) {
    // Made whole with its header, so that no start cut short can leave a
    // file whose first row would be taken for the header.
    if (MaybeError err =
            CreateFileWithContent(PathJoin({state.DataDir, file.name}), StatisticsHeaderText(file)))
      return err;
  }
  return std::nullopt;
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              std::ostream& out, std::ostream& err) {
  return StatisticsFromFile(state, load, limit, RowObserver(), out, err);
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              const RowObserver& observer, std::ostream& out,
                              std::ostream& err) {
  std::vector<uint64_t> newest;
  if (MaybeError e = StatisticsNewestRows(state, load, limit, observer, &newest, err)) return e;
  // The list is empty for a file without rows, a limit of zero or less, or a selector that has no
  // loader; there is then nothing to read again. Its front is the oldest of the wanted rows.
  if (!newest.empty()) StatisticsLoadRows(state, load, newest.front(), limit, out);
  return std::nullopt;
}

MaybeError StatisticsNewestRows(const ApplicationStateT& state, int64_t load, int64_t limit,
                                const RowObserver& observer, std::vector<uint64_t>* newest,
                                std::ostream& err) {
  // Cleared before anything can return, so a reused vector never carries offsets from an earlier
  // call.
  newest->clear();
  const StatisticsFile* file = StatisticsFileOf(load);
  // These selectors have no record map in the state, so asking for them succeeds and gives
  // nothing.
  if (file == nullptr || load == STATS_FILE_RESULTS || load == STATS_FILE_MISTAKES)
    return std::nullopt;
  const std::string path = PathJoin({state.DataDir, file->name});
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return open_error;
  // Only the newest `limit` rows can be loaded. The whole file is read and
  // checked first, keeping only where those rows start.
  std::vector<uint64_t>& starts = *newest;  // a ring of the newest rows' starts
  size_t oldest = 0;                        // where the ring is written next
  CsvReader reader(fd);
  reader.Skip();  // the header
  while (reader.Skip()) {
    if (observer) observer(reader);
    // Even when no row is wanted, the loop goes on, so the file is still checked to its end and
    // the observer still sees each row.
    if (limit <= 0) continue;
    if (static_cast<int64_t>(starts.size()) < limit) {
      starts.push_back(reader.row_offset());
    } else {
      starts[oldest] = reader.row_offset();
      if (++oldest == starts.size()) oldest = 0;
    }
  }
  close(fd);
  if (reader.error()) {
    // Offsets from a file that failed its check are not handed out.
    starts.clear();
    return StatisticsCsvFault(path, *reader.error(), err);
  }
  // Puts the ring in file order. With a limit of 3 and rows starting at 10, 20, 30, 40 and 50, the
  // ring ends as 40, 50, 30 with `oldest` at 2, and turns into 30, 40, 50. A ring that never
  // wrapped has `oldest` at 0 and is left as it is.
  std::rotate(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(oldest), starts.end());
  return std::nullopt;
}

// `from` must be the start of a row past the header, because no header is skipped here. A file
// that cannot be opened loads nothing and says nothing.
void StatisticsLoadRows(ApplicationStateT& state, int64_t load, uint64_t from, int64_t limit,
                        std::ostream& out) {
  const StatisticsFile* file = StatisticsFileOf(load);
  if (file == nullptr) return;
  const int fd = OpenRegular(PathJoin({state.DataDir, file->name}), O_RDONLY);
  if (fd < 0) return;
  // At most the newest `limit` rows, wherever `from` is.
  std::deque<Row> window;
  CsvReader tail(fd, CsvReader::kDefaultBlock, from);
  while (tail.Next()) {
    // The row is copied, since the reader's views do not last beyond the next row, while the
    // window holds many.
    window.push_back(tail.Row());
    // Rows may have been added since `from` was found. With a limit of 3 and two new rows, five
    // are read and the first two dropped. A limit of zero or less keeps none.
    if (static_cast<int64_t>(window.size()) > limit) window.pop_front();
  }
  close(fd);
  // Newest first.
  for (auto it = window.rbegin(); it != window.rend(); ++it) {
    const RowView row = ViewOf(*it);
    // The decoders index fields without checking the count, so a row of another length has to be
    // left out before they run.
    if (row.size() != file->columns->size()) continue;
    int64_t id;
    if (!ParseInt64(row[kSessionId], &id)) continue;  // second in every file
    switch (load) {
      case STATS_LOAD_SESSION:
        // Each row starts from a fresh record. When a session has several rows, the earlier one,
        // met later in this walk, replaces the record whole, and no field of the other remains if
        // decoding stops halfway. A partly decoded record stays in the map.
        state.StatisticsSessions[id] = SessionT();
        (void)statistics_session_from_row(state.StatisticsSessions[id], row, out);
        break;
      case STATS_LOAD_TIME_TRIAL:
        state.StatisticsTimeTrial[id] = TimeTrialT();
        (void)statistics_time_trial_from_row(state.StatisticsTimeTrial[id], row);
        break;
      case STATS_LOAD_AFTER_IMAGE:
        state.StatisticsAfterImage[id] = AfterImageT();
        (void)statistics_after_image_from_row(state.StatisticsAfterImage[id], row);
        break;
    }
  }
}

// Needs a row of at least five fields and reads either form of the mistakes file, as these columns
// have the same index in both. On false, the values before the failing one have already been
// written.
bool StatisticsReadMistake(const RowView& row, int64_t* session, int64_t* game, int64_t* id) {
  return ParseInt64(row[kMistakeSession], session) && ParseInt64(row[kMistakeGame], game) &&
         ParseInt64(row[kMistakeCharacter], id);
}

}  // namespace qe6
