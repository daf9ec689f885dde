#include "qe6/model/history.h"

#include <algorithm>
#include <future>
#include <sstream>
#include <system_error>

#include "qe6/model/fold.h"
#include "qe6/model/history_cache.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/store/session_starts.h"
#include "qe6/text/datetime.h"
#include "qe6/text/utf8.h"

namespace qe6 {

int64_t MonthOfDay(int64_t day) {
  int64_t year;
  int month, day_of_month;
  LocalDate(DateTimeOfDay(day), &year, &month, &day_of_month);
  return year * 12 + month - 1;
}

namespace {

// Whether a reading needs the sessions' starts: for the memory model, or
// to date the months.
bool Dated(const HistoryWants& wants) {
  return wants.memory || wants.months || wants.progress;
}

// Takes each session's tally into the month of its start (with `months`),
// and into its day (with `days`, counting in `undated` the sessions with no
// start).
class DatedSessions : public SessionSink {
 public:
  DatedSessions(const SessionStarts& starts, std::map<int64_t, MonthTally>* months,
                std::map<int64_t, AnswerTotals>* days, std::map<int64_t, AnswerTotals>* weeks,
                int64_t* undated)
      : starts_(&starts), months_(months), days_(days), weeks_(weeks), undated_(undated) {}

  void Restart() override {
    if (months_) months_->clear();
    if (days_) days_->clear(), weeks_->clear(), *undated_ = 0;
  }
  void Session(int64_t session, const SessionTallyT& tally) override {
    const std::optional<SessionStart> start = starts_->Find(session);
    if (!start) {
      if (days_) ++*undated_;
      return;
    }
    if (months_) {
      MonthTally& month = (*months_)[MonthOfDay(start->day)];
      ++month.games;
      month.totals.Add(tally.answers, tally.right, tally.right_sum);
    }
    if (days_) {
      // The days and weeks kept only grow later: one left out now would be
      // left out at the end too, whatever the order of the sessions.
      if (days_->empty() || start->day >= days_->rbegin()->first - kProgressDays) {
        (*days_)[start->day].Add(tally.answers, tally.right, tally.right_sum);
        days_->erase(days_->begin(), days_->lower_bound(days_->rbegin()->first - kProgressDays));
      }
      if (tally.answers > 0) {
        (*weeks_)[WeekOfDay(start->day)].Add(tally.answers, tally.right, tally.right_sum);
        if (weeks_->size() > kProgressWeeks) weeks_->erase(weeks_->begin());
      }
    }
  }
  bool any() const { return months_ || days_; }

 private:
  const SessionStarts* starts_;
  std::map<int64_t, MonthTally>* months_;
  std::map<int64_t, AnswerTotals>* days_;
  std::map<int64_t, AnswerTotals>* weeks_;
  int64_t* undated_;
};


// The history read from the files alone; with `floor`, the largest session
// id of the answers (and of the sessions file, when it was read) there, and
// with `mistake_rows`, the rows of "mistakes.csv" counted.
Result<HistoryModel> LoadFresh(const std::string& data_dir, const Deck& deck,
                               const HistoryWants& wants, std::ostream& err, int64_t* floor,
                               uint64_t* mistake_rows) {
  Result<HistoryModel> history;
  HistoryModel& model = history.value;
  // The mistakes file is counted on a thread of its own while the answers
  // are folded; its messages wait their turn, after those of the others.
  std::ostringstream confusion_messages;
  std::future<Result<std::vector<Confusion>>> counting;
  if (wants.confusions) {
    auto count = [&] { return StatisticsConfusions(data_dir, confusion_messages, mistake_rows); };
    try {
      counting = std::async(std::launch::async, count);
    } catch (const std::system_error&) {
      // No thread to be had (a process limit, a tight address space): the
      // count waits for the fold, on this thread.
      counting = std::async(std::launch::deferred, count);
    }
  }
  // The sessions file's own messages belong to start-up.
  std::ostringstream session_messages;
  SessionStarts starts;
  const bool dated = Dated(wants);
  if (dated) {
    if (MaybeError unread = starts.Load(PathJoin({data_dir, kSessionsFile}), session_messages))
      model.sessions_unread = *unread;
  }
  if (model.sessions_unread && wants.only_with_memory) return history;
  DatedSessions sessions(starts, wants.months ? &model.months : nullptr,
                         wants.progress ? &model.days : nullptr, &model.weeks,
                         &model.undated_games);
  int64_t largest = kNoSession;
  auto folded = StatisticsFoldAnswers(
      PathJoin({data_dir, kTimeTrialResultsFile}), deck, err, sessions.any() ? &sessions : nullptr,
      FoldPlan(), dated && !model.sessions_unread ? &starts : nullptr, &largest,
      wants.progress ? &model.known_weeks : nullptr);
  if (floor) *floor = std::max(largest, starts.LargestId().value_or(kNoSession));
  if (folded.error) {
    history.error = folded.error;  // the future waits for the count as it goes
    return history;
  }
  model.records = std::move(folded.value);
  if (wants.confusions) {
    auto confusions = counting.get();
    err << confusion_messages.str();
    if (confusions.error) {
      history.error = confusions.error;
      model.confusions_unread = confusions.error;
      return history;
    }
    model.confusions = std::move(confusions.value);
  }
  return history;
}

// The files that the cache stands for, as they are now.
struct HistoryStamps {
  std::optional<FileStamp> answers, sessions, mistakes;
  bool operator==(const HistoryStamps&) const = default;
};

HistoryStamps StampHistory(const std::string& data_dir) {
  return {StampOf(PathJoin({data_dir, kTimeTrialResultsFile})),
          StampOf(PathJoin({data_dir, kSessionsFile})),
          StampOf(PathJoin({data_dir, kMistakesFile}))};
}

// Takes the rows appended to the answers and sessions files since the
// cache was written into its folds; false when they cannot be taken
// exactly, and the folds must be made anew.
bool FoldAppended(const std::string& data_dir, FileChange answers, const FileStamp* answers_then,
                  FileChange sessions, const FileStamp* sessions_then, CachedHistory* known) {
  if (answers == FileChange::kSame && sessions == FileChange::kSame) return true;
  // The starts of the sessions appended: only sessions above every one
  // folded can be taken on top of the folds.
  SessionStarts added;
  int64_t floor = known->floor;
  if (sessions == FileChange::kGrown) {
    bool above = true;
    if (!ForEachRowFrom(PathJoin({data_dir, kSessionsFile}),
                        static_cast<uint64_t>(sessions_then->size), [&](const CsvReader& r) {
                          const RowView& row = r.fields();
                          int64_t id;
                          if (added.TakeRow(row) && ParseInt64(row[kSessionId], &id))
                            above = id > known->floor;
                          return above;
                        }))
      return false;
    added.Finish();
    floor = std::max(floor, added.LargestId().value_or(kNoSession));
  }
  if (answers == FileChange::kGrown) {
    for (CachedFold& fold : known->folds) {
      DatedSessions sessions(added, fold.months ? &fold.months_tally : nullptr,
                             fold.progress ? &fold.days : nullptr, &fold.weeks,
                             &fold.undated_games);
      int64_t largest = known->floor;
      if (!StatisticsFoldAnswersFrom(PathJoin({data_dir, kTimeTrialResultsFile}),
                                     static_cast<uint64_t>(answers_then->size), fold.KeysDeck(),
                                     sessions.any() ? &sessions : nullptr,
                                     fold.memory ? &added : nullptr, &fold.records, &largest,
                                     fold.progress ? &fold.known_weeks : nullptr))
        return false;
      floor = std::max(floor, largest);
    }
  }
  known->floor = floor;
  return true;
}

// Brings what the cache knows up to the files as `now` stamps them; what
// cannot be brought up is dropped, to be read anew. False when every file
// was as the cache knew it: nothing changed.
bool CatchUp(const std::string& data_dir, const FoldCachePart& cache, const HistoryStamps& now,
             CachedHistory* known) {
  const FileStamp *answers_then, *sessions_then, *mistakes_then;
  const FileChange answers = cache.Change(
      kTimeTrialResultsFile, PathJoin({data_dir, kTimeTrialResultsFile}), now.answers,
      &answers_then);
  const FileChange sessions = cache.Change(kSessionsFile, PathJoin({data_dir, kSessionsFile}),
                                           now.sessions, &sessions_then);
  if (answers == FileChange::kOther || sessions == FileChange::kOther ||
      !FoldAppended(data_dir, answers, answers_then, sessions, sessions_then, known)) {
    known->folds.clear();
    known->floor = kNoSession;
  }
  const bool history_same = answers == FileChange::kSame && sessions == FileChange::kSame;
  if (!known->has_confusions) return !history_same;
  const FileChange mistakes = cache.Change(kMistakesFile, PathJoin({data_dir, kMistakesFile}),
                                           now.mistakes, &mistakes_then);
  if (mistakes == FileChange::kSame) return !history_same;
  if (mistakes == FileChange::kGrown &&
      StatisticsConfusionsFrom(data_dir, static_cast<uint64_t>(mistakes_then->size),
                               &known->confusions, &known->mistake_rows))
    return true;
  known->has_confusions = false;
  known->mistake_rows = 0;
  known->confusions.clear();
  return true;
}

}  // namespace

Result<HistoryModel> LoadHistory(const std::string& data_dir, const Deck& deck,
                                 const HistoryWants& wants, std::ostream& err,
                                 const std::string& cache_path) {
  const Error uncached{"the fold's cache holds no fold of these cards"};
  if (cache_path.empty()) {
    if (wants.cache_only) return {.error = uncached};
    return LoadFresh(data_dir, deck, wants, err, nullptr, nullptr);
  }
  // The clock before the stamps: a file changed within a tick of it may
  // change again unseen (CompareStamp).
  const int64_t taken = FileClockNow();
  const HistoryStamps before = StampHistory(data_dir);
  if (!before.answers || !before.sessions) {
    if (wants.cache_only) return {.error = uncached};
    return LoadFresh(data_dir, deck, wants, err, nullptr, nullptr);
  }
  CachedHistory known;
  bool changed = true;
  FoldCachePart cache(cache_path, data_dir, kHistoryPart);
  std::optional<CachedHistory> parsed;
  if (cache.text()) parsed = ParseCachedHistory(*cache.text());
  if (parsed) {
    known = std::move(*parsed);
    // Files that only grew may still fold to the same text (rows of cards
    // of no deck kept): the text tells.
    changed = CatchUp(data_dir, cache, before, &known) && CachedHistoryText(known) != *cache.text();
  }
  const bool dated = Dated(wants);
  auto fold = std::find_if(known.folds.begin(), known.folds.end(), [&](const CachedFold& f) {
    return f.Of(deck) && (f.memory || !dated) && (f.months || !wants.months) &&
           (f.progress || !wants.progress);
  });
  const bool count = wants.confusions && !known.has_confusions;
  Result<HistoryModel> history;
  uint64_t mistake_rows = 0;
  if (fold == known.folds.end() && wants.cache_only) {
    history.error = uncached;  // what was caught up is kept all the same
  } else if (fold == known.folds.end()) {
    HistoryWants fresh = wants;
    fresh.confusions = count;
    int64_t floor = kNoSession;
    history = LoadFresh(data_dir, deck, fresh, err, &floor, &mistake_rows);
    if (history.value.sessions_unread) return history;  // no memory to keep
    if (history.error && !history.value.confusions_unread) return history;
    CachedFold made;
    for (const CardRef& card : deck) made.cards.emplace_back(card->Set, card->Id);
    made.memory = dated;
    made.months = wants.months;
    made.progress = wants.progress;
    made.records = history.value.records;
    made.months_tally = history.value.months;
    made.days = history.value.days;
    made.weeks = history.value.weeks;
    made.undated_games = history.value.undated_games;
    made.known_weeks = history.value.known_weeks;
    known.floor = std::max(known.floor, floor);
    known.folds.insert(known.folds.begin(), std::move(made));
    if (known.folds.size() > kCachedFolds) known.folds.resize(kCachedFolds);
    changed = true;
  } else {
    history.value.records = fold->records;
    if (wants.months) history.value.months = fold->months_tally;
    if (wants.progress) {
      history.value.days = fold->days;
      history.value.weeks = fold->weeks;
      history.value.undated_games = fold->undated_games;
      history.value.known_weeks = fold->known_weeks;
    }
    if (fold != known.folds.begin()) {
      std::rotate(known.folds.begin(), fold, std::next(fold));
      changed = true;
    }
    if (count) {
      auto counted = StatisticsConfusions(data_dir, err, &mistake_rows);
      history.value.confusions = std::move(counted.value);
      if (counted.error) history.value.confusions_unread = history.error = counted.error;
    }
  }
  if (count && !history.error) {
    known.has_confusions = true;
    known.confusions = history.value.confusions;
    known.mistake_rows = mistake_rows;
    changed = true;
  } else if (wants.confusions && !count) {
    history.value.confusions = known.confusions;
  }
  // Only a cache of files that did not change while they were read.
  if (changed && StampHistory(data_dir) == before) {
    std::vector<FoldCacheFile> files = {{kTimeTrialResultsFile, *before.answers, taken},
                                        {kSessionsFile, *before.sessions, taken}};
    if (before.mistakes) files.push_back({kMistakesFile, *before.mistakes, taken});
    cache.Write(CachedHistoryText(known), std::move(files));
  }
  return history;
}

}  // namespace qe6
