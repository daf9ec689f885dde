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
#include "qe6/qe6table.h"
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

// Opens a statistics file for reading. A file that cannot be opened, or is
// not a regular file, has its message on `err` and gives -1 and `*error`.
int OpenForReading(const std::string& path, std::ostream& err, MaybeError* error) {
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

namespace {

// The card id, result and duration of an answer row; false when the id or
// the duration cannot be read (`*right` and `*duration` are set as far as
// they were read). Without `duration` the row is only checked.
bool ReadAnswer(const RowView& row, int64_t* id, bool* right, Duration* duration) {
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

}  // namespace

int64_t statistics_time_trial_result_from_row(TimeTrialResultT& c, const RowView& row) {
  int64_t id;
  if (!ReadAnswer(row, &id, &c.Result, &c.Duration)) return -1;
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
  int fd = OpenForReading(path, err, &open_error);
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

namespace {

// The cards of a deck by set name and id, each with its place in the deck.
// Ids are positions in a set file, so a vector indexed by id holds them;
// decks hold few sets, so the names are searched in turn.
class CardLookup {
 public:
  explicit CardLookup(const Deck& deck) {
    for (size_t i = 0; i < deck.size(); ++i) {
      const FlashCardT& card = *deck[i];
      auto it = std::find_if(sets_.begin(), sets_.end(),
                             [&](const auto& s) { return s.first == card.Set; });
      if (it == sets_.end()) it = sets_.insert(sets_.end(), {card.Set, {}});
      if (card.Id < 0) continue;
      auto& ids = it->second;
      if (static_cast<size_t>(card.Id) >= ids.size()) ids.resize(card.Id + 1, kNone);
      ids[card.Id] = i;
    }
  }
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // The places in the deck of the cards of `set`, by id (kNone where the
  // deck has no such card); null for a set the deck does not hold.
  const std::vector<size_t>* CardsOf(std::string_view set) const {
    for (const auto& [name, ids] : sets_) {
      if (name == set) return &ids;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::vector<size_t>>> sets_;
};

// Running totals of one card's answers; the sum and extremes are those of
// its right ones.
struct Accumulator {
  uint64_t sum = 0;  // wraps like the signed sum it stands for
  Duration best = 0;
  Duration worst = 0;
  int64_t count = 0;    // right answers
  int64_t answers = 0;  // right and wrong
};

// The latest answer of one session to each card, by place in the deck.
class SessionAnswers {
 public:
  explicit SessionAnswers(size_t cards) : answers_(cards) {}

  void Set(size_t card, bool right, Duration duration) {
    Answer& a = answers_[card];
    if (!a.present) touched_.push_back(card);
    a = {true, right, duration};
  }

  // Adds the answers of `session` to `totals` (and its tally to `sink`)
  // and forgets them all.
  void FoldInto(int64_t session, std::vector<Accumulator>* totals, SessionSink* sink) {
    SessionTallyT tally;
    for (size_t card : touched_) {
      Answer& a = answers_[card];
      ++(*totals)[card].answers;
      ++tally.answers;
      if (a.right) {
        ++tally.right;
        tally.right_sum += static_cast<uint64_t>(a.duration);
      }
      if (a.right) {
        Accumulator& t = (*totals)[card];
        if (t.count == 0) t.best = t.worst = a.duration;
        ++t.count;
        if (t.worst < a.duration) t.worst = a.duration;
        if (a.duration < t.best) t.best = a.duration;
        t.sum += static_cast<uint64_t>(a.duration);
      }
      a = Answer();
    }
    if (sink && tally.answers > 0) sink->Session(session, tally);
    touched_.clear();
  }

 private:
  struct Answer {
    bool present = false;
    bool right = false;
    Duration duration = 0;
  };
  std::vector<Answer> answers_;
  std::vector<size_t> touched_;
};

// One pass over the answers file. The answers of one game are appended
// together, so a session's rows form one run: only the current run is held,
// and folded into the totals when the next one starts. Sessions listed in
// `keyed` are held whole until the end instead, so that their answers can
// still be replaced; a run whose session may have been seen before is added
// to `*reappeared` for a second pass.
MaybeError ResultsPass(const std::string& path, const CardLookup& lookup, size_t cards,
                       const std::unordered_set<int64_t>* keyed,
                       std::unordered_set<int64_t>* reappeared,
                       std::vector<Accumulator>* totals, SessionSink* sink,
                       std::ostream& err) {
  MaybeError open_error;
  int fd = OpenForReading(path, err, &open_error);
  if (fd < 0) return open_error;
  static const size_t kColumns = FILE_HEADERS_TIME_TRIAL_RESULTS.size();
  static const int kSession = FILE_HEADERS_TIME_TRIAL_RESULTS.at("session_id");
  static const int kSet = FILE_HEADERS_TIME_TRIAL_RESULTS.at("set");
  CsvReader reader(fd);
  SessionAnswers run(cards);
  std::unordered_map<int64_t, SessionAnswers> held;
  bool header = true;
  bool started = false;
  int64_t run_id = 0;
  int64_t max_id = 0;
  while (reader.Next()) {
    if (header) {
      header = false;
      continue;
    }
    if (reader.size() < kColumns) continue;
    int64_t session;
    if (!ParseInt64(reader[kSession], &session)) continue;
    int64_t id;
    bool right = false;
    Duration duration = 0;
    const std::vector<size_t>* ids = lookup.CardsOf(reader[kSet]);
    // Rows of other sets are only checked; their values are never used.
    if (!ReadAnswer(reader.fields(), &id, &right, ids ? &duration : nullptr)) {
      // The file is still read to its end: a CSV fault further on is the
      // one to report.
      while (reader.Next()) {
      }
      close(fd);
      fd = -1;
      if (!reader.error()) {
        err << "Parsing character id failed.\n";
        return Error{"cannot read the card id or the duration of an answer of session " +
                     std::to_string(session)};
      }
      break;
    }
    if (!started || session != run_id) {
      run.FoldInto(run_id, totals, sink);
      if (started && session <= max_id && reappeared) reappeared->insert(session);
      if (!started || session > max_id) max_id = session;
      started = true;
      run_id = session;
    }
    if (ids == nullptr || id < 0 || static_cast<uint64_t>(id) >= ids->size()) continue;
    const size_t card = (*ids)[id];
    if (card == CardLookup::kNone) continue;
    if (keyed && keyed->count(session)) {
      held.try_emplace(session, cards).first->second.Set(card, right, duration);
    } else {
      run.Set(card, right, duration);
    }
  }
  if (fd >= 0) close(fd);
  if (reader.error()) {
    err << "CSV parse error occured for " << path << " - " << reader.error()->message
        << "\n";
    return reader.error();
  }
  run.FoldInto(run_id, totals, sink);
  for (auto& [session, answers] : held) answers.FoldInto(session, totals, sink);
  return std::nullopt;
}

}  // namespace

namespace {

// The totals of the cards of `deck`, by place, folded from the answers file.
Result<std::vector<Accumulator>> FoldAnswers(const std::string& data_dir, const Deck& deck,
                                             SessionSink* sink, std::ostream& err) {
  const std::string path = PathJoin({data_dir, kTimeTrialResultsFile});
  const CardLookup lookup(deck);
  std::vector<Accumulator> totals(deck.size());
  std::unordered_set<int64_t> reappeared;
  if (MaybeError e =
          ResultsPass(path, lookup, deck.size(), nullptr, &reappeared, &totals, sink, err))
    return {.error = e};
  if (!reappeared.empty()) {
    // Rare: a session's answers are not all in one run. Read again, holding
    // those sessions whole so that every later answer replaces an earlier one.
    totals.assign(deck.size(), Accumulator());
    if (sink) sink->Restart();
    if (MaybeError e =
            ResultsPass(path, lookup, deck.size(), &reappeared, nullptr, &totals, sink, err))
      return {.error = e};
  }
  return {.value = std::move(totals)};
}

Duration Average(const Accumulator& a) {
  return static_cast<Duration>(a.sum / static_cast<uint64_t>(a.count));
}

}  // namespace

MaybeError StatisticsResultsFromFile(ApplicationStateT& state, const Deck& set,
                                     int64_t game, std::ostream& err) {
  if (game == STATS_LOAD_AFTER_IMAGE) {
    err << "Session statistics file not found.\n";
    return Error{"there is no answers file for after image"};
  }
  if (game != STATS_LOAD_TIME_TRIAL) return std::nullopt;
  // Totals of an earlier opening belong to cards of an earlier deck.
  state.StatisticsTimeTrialTotals.clear();
  auto [totals, error] = FoldAnswers(state.DataDir, set, nullptr, err);
  if (error) return error;
  for (size_t i = 0; i < set.size(); ++i) {
    const Accumulator& a = totals[i];
    if (a.count == 0) continue;
    state.StatisticsTimeTrialTotals[set[i].get()] = TimeTrialTotalT{
        .character = set[i], .avg = Average(a), .best = a.best, .worst = a.worst,
        .count = a.count};
  }
  return std::nullopt;
}

Result<std::vector<CardRecordT>> StatisticsCardRecords(const ApplicationStateT& state,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink) {
  auto [totals, error] = FoldAnswers(state.DataDir, deck, sink, err);
  if (error) return {.error = error};
  std::vector<CardRecordT> records(deck.size());
  for (size_t i = 0; i < deck.size(); ++i) {
    const Accumulator& a = totals[i];
    records[i] = {.answers = a.answers, .right = a.count,
                  .avg_right = a.count ? Average(a) : 0, .right_sum = a.sum};
  }
  return {.value = std::move(records)};
}

bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b) {
  if (a.answers == 0 || b.answers == 0) return a.answers == 0 && b.answers != 0;
  // The shares of wrong answers, compared without rounding.
  __extension__ using Wide = __int128;  // counts up to 2^63 multiplied
  const Wide wrong_a = static_cast<Wide>(a.answers - a.right) * b.answers;
  const Wide wrong_b = static_cast<Wide>(b.answers - b.right) * a.answers;
  if (wrong_a != wrong_b) return wrong_a > wrong_b;
  // A card never answered right is the slowest of all.
  if ((a.right == 0) != (b.right == 0)) return a.right == 0;
  return a.avg_right > b.avg_right;
}

CardMap<TimeTrialTotalT> StatisticsTimeTrialTotalsForSet(const ApplicationStateT& state,
                                                         const Deck& set) {
  CardMap<TimeTrialTotalT> totals;
  for (const CardRef& card : set) {
    auto it = state.StatisticsTimeTrialTotals.find(card.get());
    if (it != state.StatisticsTimeTrialTotals.end()) totals[card.get()] = it->second;
  }
  return totals;
}

void StatisticsDisplayTimeTrialTotals(const CardMap<TimeTrialTotalT>& totals,
                                      std::ostream& out) {
  if (totals.empty()) {
    out << "No statistics to show. You should play time trial!\n";
    return;
  }
  std::vector<const TimeTrialTotalT*> sorted;
  for (const auto& [key, total] : totals) sorted.push_back(&total);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return a->avg < b->avg; });
  const auto& c = COLOURS;
  TextTable table({"character", "avg. time", "best time", "worst time"});
  for (const TimeTrialTotalT* t : sorted) {
    table.AddRow({c.at("RED_BOLD") + "**" + c.at("SAKURA_BOLD") + " " +
                      Printable(t->character->Character) + " " + c.at("RED_BOLD") + "**" + c.at("CLEAR"),
                  c.at("BLUE") + "avg. time:" + c.at("WHITE") + " " + DurationText(t->avg) +
                      c.at("CLEAR"),
                  c.at("GREEN") + "best time:" + c.at("WHITE") + " " + DurationText(t->best) +
                      c.at("CLEAR"),
                  c.at("RED_BOLD") + "worst time:" + c.at("WHITE") + " " +
                      DurationText(t->worst) + c.at("CLEAR")});
  }
  out << table.Render() << "Your best character is "
      << Printable(sorted.front()->character->Character)
      << " with at an average of " << DurationText(sorted.front()->avg) << ".\n"
      << "Your worst character is " << Printable(sorted.back()->character->Character)
      << " with an average of " << DurationText(sorted.back()->avg) << ".\n";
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
    text += "\t" + RESULT_FORMAT.at(r->Result) + Printable(r->Character->Character) +
            " - " + Printable(r->Input) + " - " + DurationText(r->Duration) + "\n";
  }
  if (!results.empty()) {
    text += "The fastest character for you to recognise was " +
            Printable(results.front()->Character->Character) + " at " +
            DurationText(results.front()->Duration) + ".\n";
    text += "The slowest character for you to recognise was " +
            Printable(results.back()->Character->Character) + " at " +
            DurationText(results.back()->Duration) + ".\n";
  }
  out << text;
}

}  // namespace qe6
