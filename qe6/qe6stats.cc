#include "qe6/qe6stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <tuple>

#include "qe6/qe6colours_unix.h"
#include "qe6/qe6csv.h"
#include "qe6/qe6path.h"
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

// Writes everything, synchronises and closes; on any failure the file is
// cut back to `keep` bytes, so no half row stays behind.
MaybeError WriteAndClose(int fd, const std::string& text, off_t keep,
                         const std::string& path) {
  size_t done = 0;
  MaybeError err;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = ErrnoError("write", path);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!err && fsync(fd) != 0) err = ErrnoError("sync", path);
  if (err && keep >= 0) (void)ftruncate(fd, keep);
  if (close(fd) != 0 && !err) err = ErrnoError("close", path);
  return err;
}

MaybeError AppendRows(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoError("open", path);
  struct stat st;
  const off_t keep = fstat(fd, &st) == 0 ? st.st_size : -1;
  return WriteAndClose(fd, text, keep, path);
}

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

int64_t statistics_time_trial_result_from_row(TimeTrialResultT& c, const RowView& row) {
  static const int kId = FILE_HEADERS_TIME_TRIAL_RESULTS.at("character_id");
  static const int kResult = FILE_HEADERS_TIME_TRIAL_RESULTS.at("result");
  static const int kDuration = FILE_HEADERS_TIME_TRIAL_RESULTS.at("duration");
  int64_t id;
  if (!ParseInt64(row[kId], &id)) return -1;
  c.Result = row[kResult] == "1";
  auto [d, err] = ParseDuration(row[kDuration]);
  c.Duration = d;
  if (err) return -1;
  return id;
}

MaybeError StatisticsEnsureNeededFiles(const ApplicationStateT& state) {
  for (const auto& [name, columns] : ENSURE_FILES) {
    const std::string path = PathJoin({state.DataDir, name});
    struct stat st;
    if (stat(path.c_str(), &st) == 0) continue;  // whatever it holds
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoError("create", path);
    std::string header;
    CsvAppendRow(HeaderRow(*columns), &header);
    // A file left without its header would take the first appended row
    // for one: a failed header write removes the file again.
    if (MaybeError err = WriteAndClose(fd, header, -1, path)) {
      unlink(path.c_str());
      return err;
    }
  }
  return std::nullopt;
}

MaybeError StatisticsFromFile(ApplicationStateT& state, int64_t load, int64_t limit,
                              std::ostream& out, std::ostream& err) {
  const ColumnMap* columns = ColumnsOf(load);
  if (columns == nullptr) return std::nullopt;
  const std::string path = PathJoin({state.DataDir, FileOf(load)});
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err << "Session statistics file not found.\n";
    return ErrnoError("open", path);
  }
  // Only the newest `limit` rows can be loaded, so only they are kept while
  // the whole file is read and checked.
  std::deque<Row> window;
  CsvReader reader(fd);
  bool header = true;
  while (reader.Next()) {
    if (header) {
      header = false;
      continue;
    }
    if (limit <= 0) continue;
    if (static_cast<int64_t>(window.size()) == limit) window.pop_front();
    window.push_back(reader.Row());
  }
  close(fd);
  if (reader.error()) {
    err << "CSV parse error occured for " << path << " - " << reader.error()->message
        << "\n";
    return reader.error();
  }
  for (auto it = window.rbegin(); it != window.rend(); ++it) {
    const Row& row = *it;
    if (row.size() != columns->size()) continue;
    int64_t id;
    if (!ParseInt64(row[1], &id)) continue;
    const RowView view = ViewOf(row);
    switch (load) {
      case STATS_LOAD_SESSION:
        state.StatisticsSessions[id] = SessionT();
        (void)statistics_session_from_row(state.StatisticsSessions[id], view, out);
        break;
      case STATS_LOAD_TIME_TRIAL:
        state.StatisticsTimeTrial[id] = TimeTrialT();
        (void)statistics_time_trial_from_row(state.StatisticsTimeTrial[id], view);
        break;
      case STATS_LOAD_AFTER_IMAGE:
        state.StatisticsAfterImage[id] = AfterImageT();
        (void)statistics_after_image_from_row(state.StatisticsAfterImage[id], view);
        break;
    }
  }
  return std::nullopt;
}

MaybeError StatisticsWriteToFile(const ApplicationStateT& state, int64_t load) {
  Row row;
  switch (load) {
    case STATS_LOAD_SESSION: row = statistics_session_to_row(state.Session); break;
    case STATS_LOAD_TIME_TRIAL: row = statistics_time_trial_to_row(state.TimeTrial); break;
    case STATS_LOAD_AFTER_IMAGE: row = statistics_after_image_to_row(state.AfterImage); break;
    default: return std::nullopt;
  }
  std::string text;
  CsvAppendRow(row, &text);
  return AppendRows(PathJoin({state.DataDir, FileOf(load)}), text);
}

MaybeError StatisticsWriteResultsToFile(const ApplicationStateT& state, int64_t game) {
  if (game != STATS_LOAD_TIME_TRIAL) return std::nullopt;
  const TimeTrialT& trial = state.TimeTrial;
  if (trial.Results.empty()) return std::nullopt;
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
  return AppendRows(PathJoin({state.DataDir, kTimeTrialResultsFile}), text);
}

void StatisticsPrintTimeTrial(const SessionT& session, const TimeTrialT& game,
                              std::ostream& out) {
  const std::string& clear = COLOURS.at("CLEAR");
  std::string text = "Session Stats:\n";
  text += RESULT_FORMAT.at(true) + std::to_string(game.Success) + clear + " / " +
          std::to_string(game.Total) + "\n";
  text += RESULT_FORMAT.at(false) + std::to_string(game.Failure) + clear + " / " +
          std::to_string(game.Total) + "\n";
  text += "Completion Time: " + DurationText(Sub(session.End, session.Start)) + "\n";
  std::vector<const TimeTrialResultT*> results;
  for (const auto& [card, result] : game.Results) results.push_back(&result);
  std::sort(results.begin(), results.end(),
            [](const auto* a, const auto* b) { return a->Duration < b->Duration; });
  for (const TimeTrialResultT* r : results) {
    // No reset at the end: the colour stays in force after the line.
    text += "\t" + RESULT_FORMAT.at(r->Result) + r->Character->Character + " - " +
            r->Input + " - " + DurationText(r->Duration) + "\n";
  }
  if (!results.empty()) {
    text += "The fastest character for you to recognise was " +
            results.front()->Character->Character + " at " +
            DurationText(results.front()->Duration) + ".\n";
    text += "The slowest character for you to recognise was " +
            results.back()->Character->Character + " at " +
            DurationText(results.back()->Duration) + ".\n";
  }
  out << text;
}

}  // namespace qe6
