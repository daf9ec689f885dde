#include "qe6/store/stats_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include "qe6/store/file_end.h"
#include "qe6/store/journal.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/session_ids.h"
#include "qe6/text/csv.h"
#include "qe6/text/utf8.h"
#include "qe6/text/version.h"

namespace qe6 {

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
                   const std::string& typed, int64_t face, size_t columns, std::string* text) {
  Row row(columns);
  row[kMistakeVers] = QE_6_VERSION;
  row[kMistakeSession] = std::to_string(session);
  row[kMistakeGame] = std::to_string(game);
  row[kMistakeSet] = card.Set;
  row[kMistakeCharacter] = std::to_string(card.Id);
  row[kMistakeTyped] = typed;
  if (columns > kMistakeFace && IsFaceBesideGothic(face))
    row[kMistakeFace] = kTypefaceNames[face];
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

std::string StatisticsMistakesText(const ApplicationStateT& state, int64_t game,
                                   size_t columns) {
  // The game code is the session's, as its row in the sessions file has it.
  const int64_t code = state.Session.Game;
  std::string text;
  if (game == STATS_LOAD_TIME_TRIAL) {
    for (const auto& [card, r] : InCardOrder(state.TimeTrial.Results)) {
      if (!r->Result)
        AppendMistake(state.TimeTrial.Session, code, *card, r->Input, r->Face, columns, &text);
    }
  } else if (game == STATS_LOAD_AFTER_IMAGE) {
    for (const auto& [card, r] : InCardOrder(state.AfterImage.Results)) {
      if (!r->right)
        AppendMistake(state.AfterImage.session, code, *card, r->input, r->face, columns, &text);
    }
  }
  return text;
}

bool StatisticsMissesInFaces(const ApplicationStateT& state, int64_t game) {
  if (game == STATS_LOAD_TIME_TRIAL) {
    for (const auto& [card, r] : state.TimeTrial.Results) {
      if (!r.Result && IsFaceBesideGothic(r.Face)) return true;
    }
  } else if (game == STATS_LOAD_AFTER_IMAGE) {
    for (const auto& [card, r] : state.AfterImage.Results) {
      if (!r.right && IsFaceBesideGothic(r.face)) return true;
    }
  }
  return false;
}

MaybeError StatisticsAddMistakeFaces(const std::string& data_dir) {
  const std::string path = PathJoin({data_dir, kMistakesFile});
  // A symbolic link stays one: the file it leads to keeps its form.
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode)) return std::nullopt;
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return ErrnoError("open", path);
  struct stat st;
  if (fstat(fd, &st) != 0 ||
      HeaderEnd(fd, st.st_size, StatisticsHeaderText(FILE_HEADERS_MISTAKES)) < 0) {
    close(fd);  // grown already, or not the file it is named
    return std::nullopt;
  }
  std::string text = StatisticsHeaderText(FILE_HEADERS_MISTAKES_FACES);
  CsvReader reader(fd);
  reader.Next();  // the header
  while (reader.Next()) {
    Row row = reader.Row();
    row.emplace_back();  // the gothic face of every earlier miss
    CsvAppendRow(row, &text);
  }
  close(fd);
  if (reader.error()) return Error{Printable(path) + ": " + reader.error()->message};
  return ReplaceFile(path, text);
}

namespace {

// The files as they are in `data_dir`, each with the header it has.
std::vector<RepairFile> RepairFiles(const std::string& data_dir) {
  std::vector<RepairFile> files;
  for (const StatisticsFile& file : ENSURE_FILES)
    files.push_back({file.name, StatisticsHeaderText(StatisticsColumnsOf(data_dir, file))});
  return files;
}

// A last row that its file's reader takes as it stands: the number of
// fields of the file's header in `data_dir`, each readable by the file's
// decoder.
bool IsWholeRow(const std::string& data_dir, const std::string& name, const RowView& row) {
  const StatisticsFile* file = nullptr;
  for (const StatisticsFile& f : ENSURE_FILES) {
    if (name == f.name) file = &f;
  }
  if (file == nullptr || row.size() != StatisticsColumnsOf(data_dir, *file).size()) return false;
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

void Repair(const ApplicationStateT& state, std::ostream& err) {
  StatisticsRepair(
      state.DataDir, RepairFiles(state.DataDir),
      [&](const std::string& name, const RowView& row) {
        return IsWholeRow(state.DataDir, name, row);
      },
      err);
}

// Whether a save of `game` (STATS_LOAD_TIME_TRIAL or STATS_LOAD_AFTER_IMAGE)
// appends to the file of `selector`.
bool SavedTo(int64_t game, int64_t selector) {
  return selector == STATS_LOAD_SESSION || selector == game ||
         selector == STATS_FILE_MISTAKES ||
         (selector == STATS_FILE_RESULTS && game == STATS_LOAD_TIME_TRIAL);
}

// What would refuse a save of each of `games` as things stand, in order: a
// journal or a directory in the way, or a file it appends to (each looked
// at once, whichever games append to it).
std::vector<MaybeError> SaveBlockers(const std::string& data_dir,
                                     const std::vector<int64_t>& games) {
  std::vector<MaybeError> blockers(games.size(), StatisticsSaveBlocker(data_dir));
  if (blockers.front()) return blockers;
  for (const StatisticsFile& file : ENSURE_FILES) {
    auto saved = [&](int64_t game) { return SavedTo(game, file.selector); };
    if (std::none_of(games.begin(), games.end(), saved)) continue;
    MaybeError refused = StatisticsAppendBlocker(
        data_dir, {file.name, StatisticsHeaderText(StatisticsColumnsOf(data_dir, file))});
    for (size_t g = 0; g < games.size(); ++g) {
      if (refused && !blockers[g] && saved(games[g])) blockers[g] = refused;
    }
  }
  return blockers;
}

}  // namespace

MaybeError StatisticsRepairFiles(const ApplicationStateT& state, int64_t started,
                                 LockWait wait, std::ostream& err) {
  wait.err = &err;
  StatisticsLock lock(state.DataDir, wait);
  if (lock.gave_up()) return lock.error();
  if (lock.held()) {
    Repair(state, err);
    // Saves and settings writes happen under the lock: a temporary file of
    // theirs from before this start was left by a kill. A missing file made
    // at another qe6's start is made without the lock, so a file from the
    // last minute is left to it.
    if (int removed = RemoveStaleTemporaryFiles(state.DataDir, started - 60)) {
      err << "qe6: removed " << removed << " temporary "
          << (removed == 1 ? "file" : "files") << " left by writes that did not finish\n";
    }
  }
  if (!lock.held()) {
    err << "qe6: games will not be saved: " << Printable(lock.error()->message) << "\n";
    return std::nullopt;
  }
  // A file of one game alone stops only that game.
  const std::vector<MaybeError> blockers =
      SaveBlockers(state.DataDir, {STATS_LOAD_TIME_TRIAL, STATS_LOAD_AFTER_IMAGE});
  const MaybeError& time_trial = blockers[0];
  const MaybeError& after_image = blockers[1];
  if (time_trial && after_image && time_trial->message == after_image->message) {
    err << "qe6: games will not be saved: " << Printable(time_trial->message) << "\n";
  } else {
    if (time_trial) {
      err << "qe6: time trial games will not be saved: " << Printable(time_trial->message)
          << "\n";
    }
    if (after_image) {
      err << "qe6: after image games will not be saved: " << Printable(after_image->message)
          << "\n";
    }
  }
  return std::nullopt;
}

MaybeError StatisticsGameBlocker(ApplicationStateT& state, int64_t game, LockWait wait) {
  {
    // A journal is the sign of a save that failed only while nobody holds
    // the lock: another qe6 saving now has one too, for a moment.
    wait.why = "this game starts as soon as it does";
    StatisticsLock lock(state.DataDir, wait);
    if (lock.gave_up()) return lock.error();
    // Without the lock (a directory that cannot be written, say) the
    // blocker says what is in the way.
    if (MaybeError blocker = SaveBlockers(state.DataDir, {game}).front()) return blocker;
  }
  return StatisticsNewestId(state, /*recall=*/true).error;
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
  auto [newest, taken] = StatisticsNewestId(state, /*recall=*/false);
  if (taken) return SaveFailure{SaveStep::kSessionIds, *taken};
  newest = std::max(newest, newest_known);
  if (newest == std::numeric_limits<int64_t>::max())
    return SaveFailure{SaveStep::kSessionIds, Error{"every session id is taken"}};
  const int64_t id = newest + 1;
  state.Session.Id = id;
  state.TimeTrial.Session = id;
  state.AfterImage.session = id;
  if (MaybeError e = StatisticsEnsureNeededFiles(state))
    return SaveFailure{SaveStep::kSession, *e};
  if (StatisticsMissesInFaces(state, game)) {
    // Not a reason to lose the game: its misses are then kept without.
    if (MaybeError e = StatisticsAddMistakeFaces(state.DataDir))
      err << "qe6: the faces of this game's misses are not kept: " << Printable(e->message)
          << "\n";
  }

  // In the order of the steps, each with its file's share; the mistakes in
  // the form of their file's header, the one file that may have grown one.
  const Row& mistakes =
      StatisticsColumnsOf(state.DataDir, *StatisticsFileOf(STATS_FILE_MISTAKES));
  auto part = [&](int64_t selector, std::string text, const Row* columns = nullptr) {
    const StatisticsFile& file = *StatisticsFileOf(selector);
    return StatisticsAppend{file.name, std::move(text),
                            StatisticsHeaderText(columns ? *columns : *file.columns)};
  };
  std::pair<SaveStep, StatisticsAppend> steps[] = {
      {SaveStep::kSession,
       part(STATS_LOAD_SESSION, StatisticsRowText(state, STATS_LOAD_SESSION))},
      {SaveStep::kGame, part(game, StatisticsRowText(state, game))},
      {SaveStep::kResults, part(STATS_FILE_RESULTS, StatisticsResultsText(state, game))},
      {SaveStep::kMistakes, part(STATS_FILE_MISTAKES,
                                 StatisticsMistakesText(state, game, mistakes.size()), &mistakes)},
  };
  std::vector<StatisticsAppend> parts;
  for (auto& [step, part] : steps) parts.push_back(std::move(part));
  if (auto failure = StatisticsAppendAll(state.DataDir, parts)) {
    using Step = StatisticsAppendFailure::Step;
    SaveStep step = SaveStep::kSession;  // the journal's: nothing could start
    if (failure->step == Step::kPart) step = steps[failure->part].first;
    if (failure->step == Step::kRemoveJournal) step = SaveStep::kFinish;
    return SaveFailure{step, failure->error};
  }
  state.NewestSessionId = id;
  return std::nullopt;
}

}  // namespace qe6
