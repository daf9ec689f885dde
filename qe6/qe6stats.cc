#include "qe6/qe6stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "qe6/qe6colours_unix.h"
#include "qe6/qe6csv.h"
#include "qe6/qe6path.h"
#include "qe6/qe6save.h"
#include "qe6/qe6text.h"

namespace qe6 {

const ColumnMap FILE_HEADERS_SESSION = {
    {"program_vers", 0}, {"session_id", 1},    {"session_lang", 2},
    {"session_type", 3}, {"session_game", 4},  {"session_start", 5},
    {"session_end", 6}};
const ColumnMap FILE_HEADERS_TIME_TRIAL = {
    {"program_vers", 0}, {"session_id", 1}, {"game_success", 2},
    {"game_failure", 3}, {"game_total", 4}};
const ColumnMap FILE_HEADERS_AFTER_IMAGE = {
    {"program_vers", 0}, {"session_id", 1}, {"game_score", 2},
    {"game_max", 3},     {"game_delta", 4}};
const ColumnMap FILE_HEADERS_TIME_TRIAL_RESULTS = {
    {"program_vers", 0}, {"session_id", 1}, {"character_id", 2},
    {"set", 3},          {"result", 4},     {"duration", 5}};
const std::map<std::string, const ColumnMap*> ENSURE_FILES = {
    {kSessionsFile, &FILE_HEADERS_SESSION},
    {kTimeTrialFile, &FILE_HEADERS_TIME_TRIAL},
    {kAfterImageFile, &FILE_HEADERS_AFTER_IMAGE},
    {kTimeTrialResultsFile, &FILE_HEADERS_TIME_TRIAL_RESULTS}};

namespace {

const ColumnMap* ColumnsOf(int64_t load) {
  switch (load) {
    case STATS_LOAD_SESSION: return &FILE_HEADERS_SESSION;
    case STATS_LOAD_TIME_TRIAL: return &FILE_HEADERS_TIME_TRIAL;
    case STATS_LOAD_AFTER_IMAGE: return &FILE_HEADERS_AFTER_IMAGE;
    default: return nullptr;
  }
}

const char* FileOf(int64_t load) {
  switch (load) {
    case STATS_LOAD_SESSION: return kSessionsFile;
    case STATS_LOAD_TIME_TRIAL: return kTimeTrialFile;
    default: return kAfterImageFile;
  }
}

// Reads an integer field into `*field`, which keeps the failed value.
bool ReadInt(const RowView& row, const ColumnMap& columns, const char* name,
             int64_t* field) {
  return ParseInt64(row[columns.at(name)], field);
}

}  // namespace

int StatisticsOpen(const std::string& path, std::ostream& err, MaybeError* error) {
  std::string refusal;
  int fd = OpenRegular(path, O_RDONLY, &refusal);
  if (fd >= 0) return fd;
  if (refusal.empty()) {
    err << "Session statistics file not found.\n";
    *error = ErrnoError("open", path);
  } else {
    *error = Error{"read error: " + refusal};
    err << "CSV parse error occured for " << path << " - " << (*error)->message << "\n";
  }
  return -1;
}

RowView ViewOf(const Row& row) { return RowView(row.begin(), row.end()); }

Row HeaderRow(const ColumnMap& columns) {
  Row row(columns.size());
  for (const auto& [name, position] : columns) row[position] = name;
  return row;
}

Row statistics_session_to_row(const SessionT& c) {
  const ColumnMap& m = FILE_HEADERS_SESSION;
  Row row(m.size());
  row[m.at("program_vers")] = c.Vers;
  row[m.at("session_id")] = std::to_string(c.Id);
  row[m.at("session_lang")] = std::to_string(c.Lang);
  row[m.at("session_type")] = std::to_string(c.Taip);
  row[m.at("session_game")] = std::to_string(c.Game);
  row[m.at("session_start")] = DateTimeText(c.Start);
  row[m.at("session_end")] = DateTimeText(c.End);
  return row;
}

Row statistics_time_trial_to_row(const TimeTrialT& c) {
  const ColumnMap& m = FILE_HEADERS_TIME_TRIAL;
  Row row(m.size());
  row[m.at("program_vers")] = QE_6_VERSION;
  row[m.at("session_id")] = std::to_string(c.Session);
  row[m.at("game_success")] = std::to_string(c.Success);
  row[m.at("game_failure")] = std::to_string(c.Failure);
  row[m.at("game_total")] = std::to_string(c.Total);
  return row;
}

Row statistics_after_image_to_row(const AfterImageT& c) {
  const ColumnMap& m = FILE_HEADERS_AFTER_IMAGE;
  Row row(m.size());
  row[m.at("program_vers")] = QE_6_VERSION;
  row[m.at("session_id")] = std::to_string(c.session);
  row[m.at("game_score")] = std::to_string(c.score);
  row[m.at("game_max")] = std::to_string(c.max);
  row[m.at("game_delta")] = std::to_string(c.delta);
  return row;
}

Row statistics_time_trial_result_to_row(const TimeTrialT& game,
                                        const TimeTrialResultT& c) {
  const ColumnMap& m = FILE_HEADERS_TIME_TRIAL_RESULTS;
  Row row(m.size());
  row[m.at("program_vers")] = QE_6_VERSION;
  row[m.at("session_id")] = std::to_string(game.Session);
  row[m.at("character_id")] = c.Character ? std::to_string(c.Character->Id) : "";
  row[m.at("set")] = c.Character ? c.Character->Set : "";
  row[m.at("result")] = c.Result ? "1" : "0";
  row[m.at("duration")] = DurationText(c.Duration);
  return row;
}

bool statistics_session_from_row(SessionT& c, const RowView& row, std::ostream& out) {
  const ColumnMap& m = FILE_HEADERS_SESSION;
  c.Vers = std::string(row[m.at("program_vers")]);
  if (!ReadInt(row, m, "session_id", &c.Id)) return false;
  struct IntField {
    const char* column;
    int64_t* field;
    const char* message;
  } ints[] = {
      {"session_lang", &c.Lang, "Error parsing session lang!"},
      {"session_type", &c.Taip, "Error parsing session type!"},
      {"session_game", &c.Game, "Error parsing session game!"},
  };
  for (const IntField& f : ints) {
    if (!ReadInt(row, m, f.column, f.field)) {
      out << f.message;  // no line end: it runs into what follows
      return false;
    }
  }
  struct TimeField {
    const char* column;
    DateTime* field;
    const char* message;
  } times[] = {
      {"session_start", &c.Start, "Error parsing session start date!"},
      {"session_end", &c.End, "Error parsing session end date!"},
  };
  for (const TimeField& f : times) {
    auto [t, err] = ParseDateTime(row[m.at(f.column)]);
    *f.field = err ? DateTime() : t;
    if (err) {
      out << f.message;
      return false;
    }
  }
  return true;
}

bool statistics_time_trial_from_row(TimeTrialT& c, const RowView& row) {
  const ColumnMap& m = FILE_HEADERS_TIME_TRIAL;
  return ReadInt(row, m, "session_id", &c.Session) &&
         ReadInt(row, m, "game_success", &c.Success) &&
         ReadInt(row, m, "game_failure", &c.Failure) &&
         ReadInt(row, m, "game_total", &c.Total);
}

bool statistics_after_image_from_row(AfterImageT& c, const RowView& row) {
  const ColumnMap& m = FILE_HEADERS_AFTER_IMAGE;
  return ReadInt(row, m, "session_id", &c.session) &&
         ReadInt(row, m, "game_score", &c.score) &&
         ReadInt(row, m, "game_max", &c.max) &&
         ReadInt(row, m, "game_delta", &c.delta);
}

bool StatisticsReadAnswer(const RowView& row, int64_t* id, bool* right, Duration* duration) {
  static const int kId = FILE_HEADERS_TIME_TRIAL_RESULTS.at("character_id");
  static const int kResult = FILE_HEADERS_TIME_TRIAL_RESULTS.at("result");
  static const int kDuration = FILE_HEADERS_TIME_TRIAL_RESULTS.at("duration");
  if (!ParseInt64(row[kId], id)) return false;
  if (duration == nullptr) return DurationTextIsValid(row[kDuration]);
  *right = row[kResult] == "1";
  auto [d, err] = ParseDuration(row[kDuration]);
  *duration = d;
  return !err;
}

int64_t statistics_time_trial_result_from_row(TimeTrialResultT& c, const RowView& row) {
  int64_t id;
  if (!StatisticsReadAnswer(row, &id, &c.Result, &c.Duration)) return -1;
  return id;
}

MaybeError StatisticsEnsureNeededFiles(const ApplicationStateT& state) {
  for (const auto& [name, columns] : ENSURE_FILES) {
    // Made whole with its header, so that no start cut short can leave a
    // file whose first row would be taken for the header.
    std::string header;
    CsvAppendRow(HeaderRow(*columns), &header);
    if (MaybeError err = CreateFileWithContent(PathJoin({state.DataDir, name}), header))
      return err;
  }
  return std::nullopt;
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              std::ostream& out, std::ostream& err) {
  const ColumnMap* columns = ColumnsOf(load);
  if (columns == nullptr) return std::nullopt;
  const std::string path = PathJoin({state.DataDir, FileOf(load)});
  MaybeError open_error;
  int fd = StatisticsOpen(path, err, &open_error);
  if (fd < 0) return open_error;
  // Only the newest `limit` rows can be loaded. The whole file is read and
  // checked first, keeping only where those rows start; then they, which
  // end the file, are read again and kept.
  std::vector<uint64_t> starts;
  size_t rows = 0;
  {
    CsvReader reader(fd);
    bool header = true;
    while (reader.Next()) {
      if (header) {
        header = false;
        continue;
      }
      if (limit <= 0) continue;
      if (static_cast<int64_t>(starts.size()) < limit) starts.emplace_back();
      starts[rows % starts.size()] = reader.row_offset();
      ++rows;
    }
    if (reader.error()) {
      close(fd);
      err << "CSV parse error occured for " << path << " - " << reader.error()->message
          << "\n";
      return reader.error();
    }
  }
  std::vector<Row> window;
  if (!starts.empty() && lseek(fd, static_cast<off_t>(starts[rows % starts.size()]),
                               SEEK_SET) >= 0) {
    CsvReader tail(fd);
    while (tail.Next()) window.push_back(tail.Row());
  }
  close(fd);
  // Newest first.
  for (auto it = window.rbegin(); it != window.rend(); ++it) {
    const RowView row = ViewOf(*it);
    if (row.size() != columns->size()) continue;
    int64_t id;
    if (!ParseInt64(row[1], &id)) continue;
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

std::string StatisticsResultsText(const ApplicationStateT& state, int64_t game) {
  if (game != STATS_LOAD_TIME_TRIAL) return "";
  const TimeTrialT& trial = state.TimeTrial;
  // Any order would do; set and card order keeps the file easy to read.
  std::vector<const TimeTrialResultT*> results;
  for (const auto& [card, result] : trial.Results) results.push_back(&result);
  std::sort(results.begin(), results.end(), [](const auto* a, const auto* b) {
    const FlashCardT& x = *a->Character;
    const FlashCardT& y = *b->Character;
    return std::tie(x.Set, x.Id) < std::tie(y.Set, y.Id);
  });
  std::string text;
  for (const TimeTrialResultT* r : results)
    CsvAppendRow(statistics_time_trial_result_to_row(trial, *r), &text);
  return text;
}

namespace {

constexpr SaveStep kSaveSteps[] = {SaveStep::kSession, SaveStep::kGame, SaveStep::kResults};

std::vector<std::string> AllFileNames() {
  std::vector<std::string> names;
  for (const auto& [name, columns] : ENSURE_FILES) names.push_back(name);
  return names;
}

}  // namespace

void StatisticsRepairFiles(const ApplicationStateT& state, std::ostream& err) {
  StatisticsLock lock(state.DataDir);
  if (lock.held()) StatisticsRepair(state.DataDir, AllFileNames(), err);
}

std::optional<SaveFailure> StatisticsSave(ApplicationStateT& state, int64_t game,
                                          int64_t newest_known, std::ostream& err) {
  if (game != STATS_LOAD_TIME_TRIAL && game != STATS_LOAD_AFTER_IMAGE)
    return SaveFailure{SaveStep::kGame, Error{"no such game"}};
  StatisticsLock lock(state.DataDir);
  if (!lock.held()) {
    return SaveFailure{SaveStep::kSession,
                       ErrnoError("lock", PathJoin({state.DataDir, kLockFile}))};
  }
  StatisticsRepair(state.DataDir, AllFileNames(), err);
  const int64_t newest = std::max(
      newest_known, StatisticsNewestSessionId(PathJoin({state.DataDir, kSessionsFile})));
  if (newest == std::numeric_limits<int64_t>::max())
    return SaveFailure{SaveStep::kSessionIds, Error{"every session id is taken"}};
  const int64_t id = newest + 1;
  state.Session.Id = id;
  state.TimeTrial.Session = id;
  state.AfterImage.session = id;
  if (MaybeError e = StatisticsEnsureNeededFiles(state))
    return SaveFailure{SaveStep::kSession, *e};

  // In the order of the steps: a failure names its step by its place.
  const std::vector<StatisticsAppend> parts = {
      {kSessionsFile, StatisticsRowText(state, STATS_LOAD_SESSION)},
      {FileOf(game), StatisticsRowText(state, game)},
      {kTimeTrialResultsFile, StatisticsResultsText(state, game)},
  };
  if (auto failure = StatisticsAppendAll(state.DataDir, parts))
    return SaveFailure{kSaveSteps[failure->part], failure->error};
  return std::nullopt;
}

}  // namespace qe6
