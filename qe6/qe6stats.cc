#include "qe6/qe6stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "qe6/qe6colours_unix.h"
#include "qe6/qe6csv.h"
#include "qe6/qe6path.h"
#include "qe6/qe6save.h"
#include "qe6/qe6streak.h"
#include "qe6/qe6text.h"

namespace qe6 {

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

const StatisticsFile ENSURE_FILES[5] = {
    {STATS_LOAD_SESSION, kSessionsFile, &FILE_HEADERS_SESSION},
    {STATS_LOAD_TIME_TRIAL, kTimeTrialFile, &FILE_HEADERS_TIME_TRIAL},
    {STATS_LOAD_AFTER_IMAGE, kAfterImageFile, &FILE_HEADERS_AFTER_IMAGE},
    {STATS_FILE_RESULTS, kTimeTrialResultsFile, &FILE_HEADERS_TIME_TRIAL_RESULTS},
    {STATS_FILE_MISTAKES, kMistakesFile, &FILE_HEADERS_MISTAKES},
};

const StatisticsFile* StatisticsFileOf(int64_t selector) {
  for (const StatisticsFile& file : ENSURE_FILES) {
    if (file.selector == selector) return &file;
  }
  return nullptr;
}

namespace {

// A file's header row as it is written, with its line feed.
std::string HeaderText(const StatisticsFile& file) {
  std::string header;
  CsvAppendRow(*file.columns, &header);
  return header;
}

// Reads an integer field into `*field`, which keeps the failed value.
bool ReadInt(const RowView& row, int column, int64_t* field) {
  return ParseInt64(row[column], field);
}

}  // namespace

Error StatisticsCsvFault(const std::string& path, const Error& error, std::ostream& err) {
  err << "CSV parse error occured for " << path << " - " << error.message << "\n";
  return error;
}

Result<int> StatisticsOpen(const std::string& path, std::ostream& err) {
  std::string refusal;
  int fd = OpenRegular(path, O_RDONLY, &refusal);
  if (fd >= 0) return {.value = fd};
  if (refusal.empty()) {
    err << "Session statistics file not found.\n";
    return {.value = -1, .error = ErrnoError("open", path)};
  }
  return {.value = -1,
          .error = StatisticsCsvFault(path, Error{"read error: " + refusal}, err)};
}

MaybeError StatisticsForEachRow(const std::string& path, std::ostream& err,
                                const std::function<void(const RowView&)>& row) {
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return open_error;
  CsvReader reader(fd);
  reader.Skip();  // the header
  while (reader.Next()) row(reader.fields());
  close(fd);
  if (reader.error()) return StatisticsCsvFault(path, *reader.error(), err);
  return std::nullopt;
}

RowView ViewOf(const Row& row) { return RowView(row.begin(), row.end()); }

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
  row[kResultCharacter] = c.Character ? std::to_string(c.Character->Id) : "";
  row[kResultSet] = c.Character ? c.Character->Set : "";
  row[kResultResult] = c.Result ? '1' : '0';
  row[kResultDuration] = DurationText(c.Duration);
  return row;
}

bool statistics_session_from_row(SessionT& c, const RowView& row, std::ostream& out) {
  c.Vers = std::string(row[kSessionVers]);
  if (!ReadInt(row, kSessionId, &c.Id)) return false;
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

bool StatisticsReadAnswer(const RowView& row, int64_t* id, bool* right, Duration* duration) {
  if (!ParseInt64(row[kResultCharacter], id)) return false;
  if (duration == nullptr) return DurationTextIsValid(row[kResultDuration]);
  *right = row[kResultResult] == "1";
  *duration = 0;
  return ReadDuration(row[kResultDuration], duration);
}

int64_t statistics_time_trial_result_from_row(TimeTrialResultT& c, const RowView& row) {
  int64_t id;
  if (!StatisticsReadAnswer(row, &id, &c.Result, &c.Duration)) return -1;
  return id;
}

MaybeError StatisticsEnsureNeededFiles(const ApplicationStateT& state) {
  for (const StatisticsFile& file : ENSURE_FILES) {
    // Made whole with its header, so that no start cut short can leave a
    // file whose first row would be taken for the header.
    if (MaybeError err =
            CreateFileWithContent(PathJoin({state.DataDir, file.name}), HeaderText(file)))
      return err;
  }
  return std::nullopt;
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              std::ostream& out, std::ostream& err) {
  return StatisticsFromFile(state, load, limit, nullptr, out, err);
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              StreakRequest* streak, std::ostream& out, std::ostream& err) {
  const StatisticsFile* file = StatisticsFileOf(load);
  if (load != STATS_LOAD_SESSION) streak = nullptr;
  if (file == nullptr || load == STATS_FILE_RESULTS || load == STATS_FILE_MISTAKES)
    return std::nullopt;
  const std::string path = PathJoin({state.DataDir, file->name});
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return open_error;
  // Only the newest `limit` rows can be loaded. The whole file is read and
  // checked first, keeping only where those rows start; then they, which
  // end the file, are read again and kept.
  std::vector<uint64_t> starts;  // a ring of the newest rows' starts
  size_t oldest = 0;             // where the ring is written next
  SpanMarks spans;               // for the streak, which needs a ring
  {
    CsvReader reader(fd);
    reader.Skip();  // the header
    while (reader.Skip()) {
      if (limit <= 0) continue;
      if (static_cast<int64_t>(starts.size()) < limit) {
        if (streak && starts.empty()) spans.Mark(reader.row_offset());
        starts.push_back(reader.row_offset());
      } else {
        starts[oldest] = reader.row_offset();
        if (++oldest == starts.size()) {
          oldest = 0;
          if (streak) spans.Mark(reader.row_offset());
        }
      }
    }
    if (reader.error()) {
      close(fd);
      return StatisticsCsvFault(path, *reader.error(), err);
    }
  }
  std::vector<Row> window;
  if (!starts.empty()) {
    CsvReader tail(fd, CsvReader::kDefaultBlock, starts[oldest]);
    while (tail.Next()) window.push_back(tail.Row());
  }
  if (streak) streak->result = ReadDayStreak(fd, spans.marks(), window, streak->today);
  close(fd);
  // Newest first.
  for (auto it = window.rbegin(); it != window.rend(); ++it) {
    const RowView row = ViewOf(*it);
    if (row.size() != file->columns->size()) continue;
    int64_t id;
    if (!ParseInt64(row[kSessionId], &id)) continue;  // second in every file
    switch (load) {
      case STATS_LOAD_SESSION:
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
  return std::nullopt;
}

std::string StatisticsRowText(const ApplicationStateT& state, int64_t load) {
  Row row;
  switch (load) {
    case STATS_LOAD_SESSION: row = statistics_session_to_row(state.Session); break;
    case STATS_LOAD_TIME_TRIAL: row = statistics_time_trial_to_row(state.TimeTrial); break;
    case STATS_LOAD_AFTER_IMAGE: row = statistics_after_image_to_row(state.AfterImage); break;
    default: return "";
  }
  std::string text;
  CsvAppendRow(row, &text);
  return text;
}

namespace {

// The cards of a map of results in set and card order: any order would do
// for the files, and this one keeps them easy to read.
template <typename Result>
std::vector<std::pair<const FlashCardT*, const Result*>> InCardOrder(
    const CardMap<Result>& results) {
  std::vector<std::pair<const FlashCardT*, const Result*>> cards;
  for (const auto& [card, result] : results) cards.emplace_back(card, &result);
  std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first->Set, a.first->Id) < std::tie(b.first->Set, b.first->Id);
  });
  return cards;
}

void AppendMistake(int64_t session, int64_t game, const FlashCardT& card,
                   const std::string& typed, std::string* text) {
  Row row(kMistakeColumns);
  row[kMistakeVers] = QE_6_VERSION;
  row[kMistakeSession] = std::to_string(session);
  row[kMistakeGame] = std::to_string(game);
  row[kMistakeSet] = card.Set;
  row[kMistakeCharacter] = std::to_string(card.Id);
  row[kMistakeTyped] = typed;
  CsvAppendRow(row, text);
}

}  // namespace

std::string StatisticsResultsText(const ApplicationStateT& state, int64_t game) {
  if (game != STATS_LOAD_TIME_TRIAL) return "";
  std::string text;
  for (const auto& [card, r] : InCardOrder(state.TimeTrial.Results))
    CsvAppendRow(statistics_time_trial_result_to_row(state.TimeTrial, *r), &text);
  return text;
}

std::string StatisticsMistakesText(const ApplicationStateT& state, int64_t game) {
  // The game code is the session's, as its row in the sessions file has it.
  const int64_t code = state.Session.Game;
  std::string text;
  if (game == STATS_LOAD_TIME_TRIAL) {
    for (const auto& [card, r] : InCardOrder(state.TimeTrial.Results)) {
      if (!r->Result) AppendMistake(state.TimeTrial.Session, code, *card, r->Input, &text);
    }
  } else if (game == STATS_LOAD_AFTER_IMAGE) {
    for (const auto& [card, r] : InCardOrder(state.AfterImage.Results)) {
      if (!r->right) AppendMistake(state.AfterImage.session, code, *card, r->input, &text);
    }
  }
  return text;
}

bool StatisticsReadMistake(const RowView& row, int64_t* session, int64_t* game, int64_t* id) {
  return ParseInt64(row[kMistakeSession], session) && ParseInt64(row[kMistakeGame], game) &&
         ParseInt64(row[kMistakeCharacter], id);
}

namespace {

std::vector<RepairFile> RepairFiles() {
  std::vector<RepairFile> files;
  for (const StatisticsFile& file : ENSURE_FILES) files.push_back({file.name, HeaderText(file)});
  return files;
}

// A last row that its file's reader takes as it stands: the file's number of
// fields, each readable by the file's decoder.
bool IsWholeRow(const std::string& name, const RowView& row) {
  const StatisticsFile* file = nullptr;
  for (const StatisticsFile& f : ENSURE_FILES) {
    if (name == f.name) file = &f;
  }
  if (file == nullptr || row.size() != file->columns->size()) return false;
  switch (file->selector) {
    case STATS_LOAD_SESSION: {
      SessionT session;
      std::ostream quiet(nullptr);
      return statistics_session_from_row(session, row, quiet);
    }
    case STATS_LOAD_TIME_TRIAL: {
      TimeTrialT game;
      return statistics_time_trial_from_row(game, row);
    }
    case STATS_LOAD_AFTER_IMAGE: {
      AfterImageT game;
      return statistics_after_image_from_row(game, row);
    }
    case STATS_FILE_MISTAKES: {
      int64_t session, game, id;
      return StatisticsReadMistake(row, &session, &game, &id);
    }
    default: {
      int64_t session, id;
      bool right;
      Duration duration;
      return ParseInt64(row[kResultSession], &session) &&
             StatisticsReadAnswer(row, &id, &right, &duration);
    }
  }
}

// The largest session id of the sessions file's rows past what the state
// has read of it (all of them the first time, or when the file no longer
// holds what was read), which the state then counts as read; -1 for none.
// Ids may stand in any order in merged histories.
int64_t SessionIdsSince(ApplicationStateT& state) {
  const std::string path = PathJoin({state.DataDir, kSessionsFile});
  int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return -1;
  uint64_t from = state.SessionsReadTo;
  struct stat st;
  char before = 0;
  if (from > 0 && (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < from ||
                   pread(fd, &before, 1, static_cast<off_t>(from - 1)) != 1 || before != '\n')) {
    from = 0;
  }
  if (from == 0) state.NewestSessionId = -1;
  CsvReader reader(fd, CsvReader::kDefaultBlock, from);
  if (from == 0) reader.Skip();  // the header
  int64_t newest = -1;
  while (reader.Skip()) {
    int64_t id;
    if (ParseInt64(reader.field(kSessionId), &id) && id > newest) newest = id;
  }
  // A fault leaves the rest to the last rows, read as every other file's.
  if (!reader.error()) state.SessionsReadTo = reader.position();
  close(fd);
  state.NewestSessionId = std::max(state.NewestSessionId, newest);
  return reader.error() ? std::max(newest, StatisticsNewestSessionId(path)) : newest;
}

void Repair(const ApplicationStateT& state, std::ostream& err) {
  StatisticsRepair(state.DataDir, RepairFiles(), IsWholeRow, err);
}

}  // namespace

MaybeError StatisticsRepairFiles(const ApplicationStateT& state, int64_t started,
                                 LockWait wait, std::ostream& err) {
  wait.err = &err;
  wait.why = "";
  StatisticsLock lock(state.DataDir, wait);
  if (lock.gave_up()) return lock.error();
  if (lock.held()) {
    Repair(state, err);
    // Every write to the directory happens under the lock: one left from
    // before this start was killed.
    if (int removed = RemoveStaleTemporaryFiles(state.DataDir, started)) {
      err << "qe6: removed " << removed << " temporary "
          << (removed == 1 ? "file" : "files") << " left by writes that did not finish\n";
    }
  }
  MaybeError blocker = lock.held() ? StatisticsSaveBlocker(state.DataDir) : lock.error();
  if (blocker)
    err << "qe6: games will not be saved: " << Printable(blocker->message) << "\n";
  return std::nullopt;
}

std::optional<SaveFailure> StatisticsSave(ApplicationStateT& state, int64_t game,
                                          int64_t newest_known, LockWait wait,
                                          std::ostream& err) {
  if (game != STATS_LOAD_TIME_TRIAL && game != STATS_LOAD_AFTER_IMAGE)
    return SaveFailure{SaveStep::kGame, Error{"no such game"}};
  // The finished game must not be lost: the save waits as long as it takes.
  wait.err = &err;
  wait.why = "this game is saved as soon as it does";
  wait.give_up.reset();
  StatisticsLock lock(state.DataDir, wait);
  if (!lock.held()) return SaveFailure{SaveStep::kSession, *lock.error()};
  Repair(state, err);
  // After every id this window knows of and every id of the sessions file
  // (read whole once, then only what was appended since), and every id in
  // the last rows of the other files, so that a sessions file emptied by
  // hand does not bring back ids that their rows still use.
  int64_t newest = std::max(newest_known, state.NewestSessionId);
  newest = std::max(newest, SessionIdsSince(state));
  for (const StatisticsFile& file : ENSURE_FILES) {
    if (file.name != std::string_view(kSessionsFile))
      newest = std::max(newest, StatisticsNewestSessionId(PathJoin({state.DataDir, file.name})));
  }
  if (newest == std::numeric_limits<int64_t>::max())
    return SaveFailure{SaveStep::kSessionIds, Error{"every session id is taken"}};
  const int64_t id = newest + 1;
  state.Session.Id = id;
  state.TimeTrial.Session = id;
  state.AfterImage.session = id;
  if (MaybeError e = StatisticsEnsureNeededFiles(state))
    return SaveFailure{SaveStep::kSession, *e};

  // In the order of the steps, each with its file's share.
  const std::pair<SaveStep, StatisticsAppend> steps[] = {
      {SaveStep::kSession, {kSessionsFile, StatisticsRowText(state, STATS_LOAD_SESSION)}},
      {SaveStep::kGame, {StatisticsFileOf(game)->name, StatisticsRowText(state, game)}},
      {SaveStep::kResults, {kTimeTrialResultsFile, StatisticsResultsText(state, game)}},
      {SaveStep::kMistakes, {kMistakesFile, StatisticsMistakesText(state, game)}},
  };
  std::vector<StatisticsAppend> parts;
  for (const auto& [step, part] : steps) parts.push_back(part);
  if (auto failure = StatisticsAppendAll(state.DataDir, parts)) {
    using Step = StatisticsAppendFailure::Step;
    SaveStep step = SaveStep::kSession;  // the journal's: nothing could start
    if (failure->step == Step::kPart) step = steps[failure->part].first;
    if (failure->step == Step::kRemoveJournal) step = SaveStep::kMistakes;  // after the last
    return SaveFailure{step, failure->error};
  }
  state.NewestSessionId = id;
  return std::nullopt;
}

}  // namespace qe6
