#include "qe6/model/fold.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "qe6/model/fold_sessions.h"
#include "qe6/store/fold_cache.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6stats.h"
#include "qe6/text/csv.h"
#include "qe6/text/csv_parts.h"
#include "qe6/text/utf8.h"

namespace qe6 {

std::optional<Duration> AnswerTotals::AverageRight() const {
  if (right == 0) return std::nullopt;
  const uint64_t average = right_sum / static_cast<uint64_t>(right);
  return static_cast<Duration>((average + kMillisecond / 2) / kMillisecond * kMillisecond);
}

namespace {

using fold::AddRecord;
using fold::CardLookup;
using fold::HeldSessions;
using fold::Remember;
using fold::ReviewLog;
using fold::SessionAnswers;
using fold::kMaxPartedCards;

// The answers of a run: the consecutive rows of one session.
struct Run {
  explicit Run(size_t cards) : answers(cards) {}
  int64_t session = 0;
  SessionAnswers answers;
};

// The runs a stretch of the file has met, as far as a join needs them.
struct Runs {
  explicit Runs(size_t cards) : current(cards), first(cards) {}
  bool started = false;  // a run has begun
  Run current;           // the run being read
  // A stretch that follows another keeps its first run apart once it has
  // ended (in `first`), for it may go on with the last run before.
  bool keep_first = false;
  bool first_ended = false;
  Run first;  // its session is set when the stretch starts
  int64_t max_session = 0;
  int64_t min_later = std::numeric_limits<int64_t>::max();  // of runs after the first
};

// What every fold of one reading shares: the deck's cards, where the
// sessions' tallies go, and the sessions' starts for the memory model
// (none: no model).
struct FoldSetup {
  const CardLookup* lookup;
  size_t cards;
  SessionSink* sink;
  const SessionStarts* starts;
  ReviewObserver* reviews = nullptr;  // sees the model before each session's reviews
};

// The fold of the answer rows of one stretch of the answers file, taken in
// file order. The answers of one game are appended together, and each game
// has a larger id than those before, so a session's rows form one run and
// the runs come in the order of their ids: only the current run is held,
// and folded into the totals (and the memory model, which must take each
// card's reviews in session order) when the next one starts. A run whose
// session may have been seen before, or comes out of order, is noted in
// reappeared() for the readings that Gather() and Place() make.
class Fold {
 public:
  explicit Fold(const FoldSetup& setup)
      : lookup_(setup.lookup), cards_(setup.cards), sink_(setup.sink), starts_(setup.starts),
        reviews_(setup.reviews), totals_(setup.cards), runs_(setup.cards) {}

  // For a stretch that follows another: its first run is kept apart, and
  // the reviews of the runs after it are logged for the join.
  void FollowOn() {
    runs_.keep_first = true;
    if (starts_) log_.emplace();
  }

  // Only gathers the answers of the sessions in `keyed`, each held whole,
  // for TakeHeld().
  void Gather(const std::unordered_set<int64_t>* keyed) {
    keyed_ = keyed;
    gathering_ = true;
  }
  HeldSessions TakeHeld() { return std::move(held_); }

  // Goes on from an earlier fold whose totals were `totals` and whose
  // sessions went up to `floor`: a session not above it is met again.
  void Seed(std::vector<CardRecordT> totals, int64_t floor) {
    totals_ = std::move(totals);
    floor_ = floor;
  }

  // Passes over the rows of the sessions in `keyed` and folds each session
  // of `held` (what Gather() made of them) in its place by id among the
  // runs.
  void Place(const std::unordered_set<int64_t>* keyed, HeldSessions held) {
    keyed_ = keyed;
    held_ = std::move(held);
  }

  // Takes one row; false when its answer cannot be read, with the row's
  // session in bad_session().
  bool Take(const RowView& row) {
    if (row.size() < kResultColumns) return true;
    int64_t session;
    if (!ParseInt64(row[kResultSession], &session)) return true;
    int64_t id;
    bool right = false;
    Duration duration = 0;
    const std::vector<size_t>* ids = lookup_->CardsOf(row[kResultSet]);
    // Rows of other sets are only checked; their values are never used.
    if (!StatisticsReadAnswer(row, &id, &right, ids ? &duration : nullptr)) {
      bad_session_ = session;
      return false;
    }
    // Gathering takes the keyed sessions only; placing, all but them.
    if (keyed_ && keyed_->count(session) != (gathering_ ? 1 : 0)) return true;
    if (!gathering_ && (!runs_.started || session != runs_.current.session)) StartRun(session);
    if (ids == nullptr || id < 0 || static_cast<uint64_t>(id) >= ids->size()) return true;
    const size_t card = (*ids)[id];
    if (card == CardLookup::kNone) return true;
    if (gathering_) {
      held_.try_emplace(session, cards_).first->second.Set(card, right, duration);
    } else {
      runs_.current.answers.Set(card, right, duration);
    }
    return true;
  }

  // Appends the fold of the stretch that follows this one, unless one of
  // its sessions recurs: a run of `next` whose session this stretch reached
  // already (other than its first run going on with this stretch's last)
  // must be compared with every earlier run, which only a reading from the
  // start does. False then, with nothing changed.
  bool AppendUnlessASessionRecurs(Fold& next) {
    Runs& later = next.runs_;
    if (!later.started) return true;
    const bool goes_on = runs_.started && later.first.session == runs_.current.session;
    if (runs_.started && ((!goes_on && later.first.session <= runs_.max_session) ||
                          later.min_later <= runs_.max_session))
      return false;
    // With one run, `next` holds it as its current run.
    Run& first = later.first_ended ? later.first : later.current;
    if (goes_on) {
      runs_.current.answers.Overlay(first.answers);
    } else {
      EndRun(&runs_.current);
      std::swap(runs_.current, first);
    }
    if (later.first_ended) {
      EndRun(&runs_.current);
      if (next.log_) next.log_->TakeInto(&totals_, reviews_);
      std::swap(runs_.current, later.current);
      for (size_t i = 0; i < cards_; ++i) AddRecord(&totals_[i], next.totals_[i]);
    }
    reappeared_.insert(next.reappeared_.begin(), next.reappeared_.end());
    runs_.max_session =
        runs_.started ? std::max(runs_.max_session, later.max_session) : later.max_session;
    runs_.started = true;
    return true;
  }

  // Folds what is still held, at the end of the file, and gives the totals.
  std::vector<CardRecordT> Finish() {
    EndRun(&runs_.current);
    for (auto& [session, answers] : held_) FoldSession(session, &answers);
    held_.clear();
    return std::move(totals_);
  }

  const std::unordered_set<int64_t>& reappeared() const { return reappeared_; }
  int64_t bad_session() const { return bad_session_; }
  // The largest session of the rows taken (and the seed's floor).
  int64_t max_session() const {
    return runs_.started ? std::max(runs_.max_session, floor_) : floor_;
  }

 private:
  void EndRun(Run* run) {
    FoldHeldBefore(run->session);
    FoldSession(run->session, &run->answers);
  }

  void FoldHeldBefore(int64_t session) {
    for (auto it = held_.begin(); it != held_.end() && it->first < session;
         it = held_.erase(it)) {
      FoldSession(it->first, &it->second);
    }
  }

  void FoldSession(int64_t session, SessionAnswers* answers) {
    if (starts_ && !answers->empty()) {
      if (const std::optional<SessionStart> start = starts_->Find(session)) {
        if (log_) {
          log_->Add(*start, *answers);
        } else {
          if (reviews_) reviews_->Before(*start, totals_);
          answers->ForEach(
              [&](size_t card, bool right) { Remember(&totals_[card], *start, right); });
        }
      }
    }
    answers->FoldInto(session, &totals_, sink_);
  }

  void StartRun(int64_t session) {
    if (!runs_.started) {
      runs_.started = true;
      runs_.first.session = runs_.current.session = session;
      if (session <= floor_) reappeared_.insert(session);
      runs_.max_session = std::max(session, floor_);
      return;
    }
    if (runs_.keep_first && !runs_.first_ended) {
      std::swap(runs_.first, runs_.current);
      runs_.first_ended = true;
    } else {
      EndRun(&runs_.current);
    }
    if (session <= runs_.max_session) {
      reappeared_.insert(session);
    } else {
      runs_.max_session = session;
    }
    runs_.min_later = std::min(runs_.min_later, session);
    runs_.current.session = session;
  }

  const CardLookup* lookup_;
  size_t cards_;
  SessionSink* sink_;
  const SessionStarts* starts_;  // none: no memory model
  ReviewObserver* reviews_;
  std::vector<CardRecordT> totals_;  // of the runs folded
  Runs runs_;
  std::unordered_set<int64_t> reappeared_;
  std::optional<ReviewLog> log_;  // of a stretch that follows another
  const std::unordered_set<int64_t>* keyed_ = nullptr;
  bool gathering_ = false;
  HeldSessions held_;
  int64_t bad_session_ = 0;
  int64_t floor_ = kNoSession;
};

// Hands the sessions of folds on several threads to one sink, one call at
// a time.
class LockedSink : public SessionSink {
 public:
  explicit LockedSink(SessionSink* sink) : sink_(sink) {}
  void Restart() override {
    std::lock_guard<std::mutex> lock(mu_);
    sink_->Restart();
  }
  void Session(int64_t session, const SessionTallyT& tally) override {
    std::lock_guard<std::mutex> lock(mu_);
    sink_->Session(session, tally);
  }

 private:
  SessionSink* sink_;
  std::mutex mu_;
};

// The fold of one part of the answers file.
class FoldPart : public CsvPart {
 public:
  FoldPart(bool first, uint64_t cut, uint64_t stop, const FoldSetup& setup)
      : CsvPart(first, cut, stop, false), fold_(setup) {
    if (!first) fold_.FollowOn();
  }

  Fold& fold() { return fold_; }

 protected:
  bool Take(const CsvReader& reader) override { return fold_.Take(reader.fields()); }
  bool Append(CsvPart& next) override {
    return fold_.AppendUnlessASessionRecurs(static_cast<FoldPart&>(next).fold_);
  }

 private:
  Fold fold_;
};

// The totals of the parts of the answers file cut at `cuts`, folded at once
// and joined, in `*totals`, with the sessions met again; false when they
// cannot be joined exactly.
bool FoldInParts(int fd, const std::vector<uint64_t>& cuts, const FoldPlan& plan,
                 const FoldSetup& setup, std::vector<CardRecordT>* totals,
                 std::unordered_set<int64_t>* reappeared, int64_t* max_session) {
  std::optional<LockedSink> locked;
  if (setup.sink) locked.emplace(setup.sink);
  FoldSetup shared = setup;
  shared.sink = setup.sink ? &*locked : nullptr;
  std::unique_ptr<CsvPart> whole = CsvReadInParts(
      fd, cuts, plan.block, plan.threads ? plan.threads : CsvDefaultThreads(),
      [&](bool first, uint64_t cut, uint64_t stop) {
        return std::make_unique<FoldPart>(first, cut, stop, shared);
      });
  if (!whole) return false;
  Fold& fold = static_cast<FoldPart&>(*whole).fold();
  *reappeared = fold.reappeared();
  *max_session = fold.max_session();
  *totals = fold.Finish();
  return true;
}

// One reading of the whole answers file into `fold`, on this thread. A row
// whose answer cannot be read is an error, unless a CSV fault further on is
// the one to report.
MaybeError ReadWhole(int fd, const std::string& path, size_t block, Fold* fold,
                     std::ostream& err) {
  CsvReader reader(fd, block);
  reader.Skip();  // the header
  while (reader.Next()) {
    if (fold->Take(reader.fields())) continue;
    // The file is still read to its end: a CSV fault further on is the one
    // to report.
    while (reader.Next()) {
    }
    if (!reader.error()) {
      err << "Parsing character id failed.\n";
      return Error{"cannot read the card id or the duration of an answer of session " +
                   std::to_string(fold->bad_session())};
    }
  }
  if (reader.error()) return StatisticsCsvFault(path, *reader.error(), err);
  return std::nullopt;
}

// The totals of the cards of `deck`, by place, folded from the answers file
// open on `fd`.
MaybeError FoldFile(int fd, const std::string& path, const Deck& deck, SessionSink* sink,
                    const SessionStarts* starts, ReviewObserver* reviews, const FoldPlan& plan,
                    std::vector<CardRecordT>* totals, int64_t* max_session, std::ostream& err) {
  struct stat st;
  const uint64_t size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const CardLookup lookup(deck);
  const FoldSetup setup{&lookup, deck.size(), sink, starts, starts ? reviews : nullptr};
  std::unordered_set<int64_t> reappeared;
  const std::vector<uint64_t> cuts = deck.size() > kMaxPartedCards ? std::vector<uint64_t>()
                                     : plan.cuts                   ? *plan.cuts
                                                                   : CsvDefaultCuts(size);
  if (cuts.empty() ||
      !FoldInParts(fd, cuts, plan, setup, totals, &reappeared, max_session)) {
    if (sink && !cuts.empty()) sink->Restart();
    if (setup.reviews && !cuts.empty()) setup.reviews->Restart();
    Fold fold(setup);
    if (MaybeError e = ReadWhole(fd, path, plan.block, &fold, err)) return e;
    reappeared = fold.reappeared();
    *max_session = fold.max_session();
    *totals = fold.Finish();
  }
  if (reappeared.empty()) return std::nullopt;
  // Rare: a session's answers are not all in one run, or its run comes
  // after a later session's. Two more readings: one gathers those
  // sessions' answers, every later answer replacing an earlier; the other
  // folds the file again with each of them in its place by id, so that
  // every card's reviews are taken in session order.
  Fold gather({&lookup, deck.size(), nullptr, nullptr});
  gather.Gather(&reappeared);
  if (MaybeError e = ReadWhole(fd, path, plan.block, &gather, err)) return e;
  if (sink) sink->Restart();
  if (setup.reviews) setup.reviews->Restart();
  Fold fold(setup);
  fold.Place(&reappeared, gather.TakeHeld());
  if (MaybeError e = ReadWhole(fd, path, plan.block, &fold, err)) return e;
  *totals = fold.Finish();
  return std::nullopt;
}

}  // namespace

Result<std::vector<CardRecordT>> StatisticsFoldAnswers(const std::string& path,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink, const FoldPlan& plan,
                                                       const SessionStarts* starts,
                                                       int64_t* max_session,
                                                       ReviewObserver* reviews) {
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return {.error = open_error};
  std::vector<CardRecordT> records;
  int64_t largest = kNoSession;
  MaybeError error =
      FoldFile(fd, path, deck, sink, starts, reviews, plan, &records, &largest, err);
  close(fd);
  if (error) return {.error = error};
  if (max_session) *max_session = largest;
  AverageRightTimes(&records);
  return {.value = std::move(records)};
}

bool StatisticsFoldAnswersFrom(const std::string& path, uint64_t offset, const Deck& deck,
                               SessionSink* sink, const SessionStarts* starts,
                               std::vector<CardRecordT>* records, int64_t* max_session,
                               ReviewObserver* reviews) {
  if (records->size() != deck.size()) return false;
  const CardLookup lookup(deck);
  Fold fold({&lookup, deck.size(), sink, starts, starts ? reviews : nullptr});
  fold.Seed(std::move(*records), *max_session);
  const bool whole =
      ForEachRowFrom(path, offset, [&](const CsvReader& row) { return fold.Take(row.fields()); });
  if (!whole || !fold.reappeared().empty()) return false;
  *max_session = fold.max_session();
  *records = fold.Finish();
  AverageRightTimes(records);
  return true;
}

void AverageRightTimes(std::vector<CardRecordT>* records) {
  for (CardRecordT& r : *records) {
    if (r.right > 0)
      r.avg_right = static_cast<Duration>(r.right_sum / static_cast<uint64_t>(r.right));
  }
}

Result<std::vector<CardRecordT>> StatisticsCardRecords(const ApplicationStateT& state,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink,
                                                       const SessionStarts* starts) {
  return StatisticsFoldAnswers(PathJoin({state.DataDir, kTimeTrialResultsFile}), deck, err,
                               sink, FoldPlan(), starts);
}

}  // namespace qe6
