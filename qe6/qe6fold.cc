#include "qe6/qe6fold.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "qe6/qe6csv.h"
#include "qe6/qe6csvparts.h"
#include "qe6/qe6path.h"
#include "qe6/qe6stats.h"
#include "qe6/qe6text.h"

namespace qe6 {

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
      // Names of one length mostly differ at once.
      if (name.size() == set.size() && (set.empty() || name[0] == set[0]) && name == set)
        return &ids;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::vector<size_t>>> sets_;
};

// Adds a right answer to a card's record (its average is worked out once
// the fold is done).
void AddRight(CardRecordT* r, Duration d) {
  if (r->right == 0) r->best = r->worst = d;
  ++r->right;
  if (r->worst < d) r->worst = d;
  if (d < r->best) r->best = d;
  r->right_sum += static_cast<uint64_t>(d);
}

// Adds the record of other answers of the same card: sums, counts and
// extremes do not depend on the order the answers are taken in.
void AddRecord(CardRecordT* r, const CardRecordT& o) {
  if (o.right > 0 && (r->right == 0 || o.best < r->best)) r->best = o.best;
  if (o.right > 0 && (r->right == 0 || r->worst < o.worst)) r->worst = o.worst;
  r->right_sum += o.right_sum;
  r->right += o.right;
  r->answers += o.answers;
}

// The latest answer of one session to each card, by place in the deck.
class SessionAnswers {
 public:
  explicit SessionAnswers(size_t cards) : answers_(cards) {}

  void Set(size_t card, bool right, Duration duration) {
    Answer& a = answers_[card];
    if (!a.present) touched_.push_back(card);
    a = {true, right, duration};
  }

  // Takes the answers of `later`, which come after this one's in the file.
  void Overlay(const SessionAnswers& later) {
    for (size_t card : later.touched_) {
      const Answer& a = later.answers_[card];
      Set(card, a.right, a.duration);
    }
  }

  bool empty() const { return touched_.empty(); }

  // Calls f(card, right) for each answer, in no particular order.
  template <typename F>
  void ForEach(F f) const {
    for (size_t card : touched_) f(card, answers_[card].right);
  }

  // Adds the answers of `session` to `totals` (and its tally to `sink`)
  // and forgets them all.
  void FoldInto(int64_t session, std::vector<CardRecordT>* totals, SessionSink* sink) {
    SessionTallyT tally;
    for (size_t card : touched_) {
      Answer& a = answers_[card];
      ++(*totals)[card].answers;
      ++tally.answers;
      if (a.right) {
        ++tally.right;
        tally.right_sum += static_cast<uint64_t>(a.duration);
        AddRight(&(*totals)[card], a.duration);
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

// Sessions held whole, a later answer replacing an earlier, by id.
using HeldSessions = std::map<int64_t, SessionAnswers>;

// Takes one review into a card's memory model.
void Remember(CardRecordT* r, const SessionStart& start, bool right) {
  r->memory = MemoryNextState(r->memory, start.day - r->last_review.day,
                              right ? kMemoryGood : kMemoryAgain);
  r->last_review = start;
}

// Each part held keeps totals for every card of the deck: a deck larger
// than this is read in one part, within the memory a history may take.
constexpr size_t kMaxPartedCards = 8192;

// The reviews of the sessions a stretch of the file folded after its first
// run: not knowing the cards' memory at its start, it cannot take them into
// the model itself, so they are taken in file order when it is joined.
// Two bytes a review: a part holds a few megabytes of the file.
struct ReviewLog {
  static_assert(kMaxPartedCards <= 1 << 15, "a card's place and its grade fit 16 bits");

  void Add(const SessionStart& start, const SessionAnswers& answers) {
    starts.push_back(start);
    answers.ForEach([&](size_t card, bool right) {
      reviews.push_back(static_cast<uint16_t>(card << 1 | (right ? 1 : 0)));
    });
    ends.push_back(static_cast<uint32_t>(reviews.size()));
  }

  void TakeInto(std::vector<CardRecordT>* totals) const {
    size_t i = 0;
    for (size_t s = 0; s < starts.size(); ++s) {
      for (; i < ends[s]; ++i) Remember(&(*totals)[reviews[i] >> 1], starts[s], reviews[i] & 1);
    }
  }

  std::vector<SessionStart> starts;
  std::vector<uint32_t> ends;     // of each session's reviews
  std::vector<uint16_t> reviews;  // place in the deck << 1 | right
};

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
  Fold(const CardLookup& lookup, size_t cards, SessionSink* sink, const SessionStarts* starts)
      : lookup_(&lookup), cards_(cards), sink_(sink), starts_(starts), totals_(cards),
        runs_(cards) {}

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
      if (next.log_) next.log_->TakeInto(&totals_);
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
          answers->ForEach([&](size_t card, bool right) { Remember(&totals_[card], *start, right); });
        }
      }
    }
    answers->FoldInto(session, &totals_, sink_);
  }

  void StartRun(int64_t session) {
    if (!runs_.started) {
      runs_.started = true;
      runs_.first.session = runs_.current.session = runs_.max_session = session;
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
  std::vector<CardRecordT> totals_;  // of the runs folded
  Runs runs_;
  std::unordered_set<int64_t> reappeared_;
  std::optional<ReviewLog> log_;  // of a stretch that follows another
  const std::unordered_set<int64_t>* keyed_ = nullptr;
  bool gathering_ = false;
  HeldSessions held_;
  int64_t bad_session_ = 0;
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
  FoldPart(bool first, uint64_t cut, uint64_t stop, const CardLookup& lookup, size_t cards,
           SessionSink* sink, const SessionStarts* starts)
      : CsvPart(first, cut, stop, false), fold_(lookup, cards, sink, starts) {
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

// What every fold of one reading shares.
struct FoldSetup {
  const CardLookup& lookup;
  size_t cards;
  SessionSink* sink;
  const SessionStarts* starts;
};

// The totals of the parts of the answers file cut at `cuts`, folded at once
// and joined, in `*totals`, with the sessions met again; false when they
// cannot be joined exactly.
bool FoldInParts(int fd, const std::vector<uint64_t>& cuts, const FoldPlan& plan,
                 const FoldSetup& setup, std::vector<CardRecordT>* totals,
                 std::unordered_set<int64_t>* reappeared) {
  std::optional<LockedSink> locked;
  if (setup.sink) locked.emplace(setup.sink);
  SessionSink* shared = setup.sink ? &*locked : nullptr;
  std::unique_ptr<CsvPart> whole = CsvReadInParts(
      fd, cuts, plan.block, plan.threads ? plan.threads : CsvDefaultThreads(),
      [&](bool first, uint64_t cut, uint64_t stop) {
        return std::make_unique<FoldPart>(first, cut, stop, setup.lookup, setup.cards, shared,
                                          setup.starts);
      });
  if (!whole) return false;
  Fold& fold = static_cast<FoldPart&>(*whole).fold();
  *reappeared = fold.reappeared();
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
                    const SessionStarts* starts, const FoldPlan& plan,
                    std::vector<CardRecordT>* totals, std::ostream& err) {
  struct stat st;
  const uint64_t size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const CardLookup lookup(deck);
  const FoldSetup setup{lookup, deck.size(), sink, starts};
  std::unordered_set<int64_t> reappeared;
  const std::vector<uint64_t> cuts = deck.size() > kMaxPartedCards ? std::vector<uint64_t>()
                                     : plan.cuts                   ? *plan.cuts
                                                                   : CsvDefaultCuts(size);
  if (cuts.empty() || !FoldInParts(fd, cuts, plan, setup, totals, &reappeared)) {
    if (sink && !cuts.empty()) sink->Restart();
    Fold fold(lookup, deck.size(), sink, starts);
    if (MaybeError e = ReadWhole(fd, path, plan.block, &fold, err)) return e;
    reappeared = fold.reappeared();
    *totals = fold.Finish();
  }
  if (reappeared.empty()) return std::nullopt;
  // Rare: a session's answers are not all in one run, or its run comes
  // after a later session's. Two more readings: one gathers those
  // sessions' answers, every later answer replacing an earlier; the other
  // folds the file again with each of them in its place by id, so that
  // every card's reviews are taken in session order.
  Fold gather(lookup, deck.size(), nullptr, nullptr);
  gather.Gather(&reappeared);
  if (MaybeError e = ReadWhole(fd, path, plan.block, &gather, err)) return e;
  if (sink) sink->Restart();
  Fold fold(lookup, deck.size(), sink, starts);
  fold.Place(&reappeared, gather.TakeHeld());
  if (MaybeError e = ReadWhole(fd, path, plan.block, &fold, err)) return e;
  *totals = fold.Finish();
  return std::nullopt;
}

}  // namespace

Result<std::vector<CardRecordT>> StatisticsFoldAnswers(const std::string& path,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink, const FoldPlan& plan,
                                                       const SessionStarts* starts) {
  auto [fd, open_error] = StatisticsOpen(path, err);
  if (open_error) return {.error = open_error};
  std::vector<CardRecordT> records;
  MaybeError error = FoldFile(fd, path, deck, sink, starts, plan, &records, err);
  close(fd);
  if (error) return {.error = error};
  for (CardRecordT& r : records) {
    if (r.right > 0) r.avg_right = static_cast<Duration>(r.right_sum / static_cast<uint64_t>(r.right));
  }
  return {.value = std::move(records)};
}

Result<std::vector<CardRecordT>> StatisticsCardRecords(const ApplicationStateT& state,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink,
                                                       const SessionStarts* starts) {
  return StatisticsFoldAnswers(PathJoin({state.DataDir, kTimeTrialResultsFile}), deck, err,
                               sink, FoldPlan(), starts);
}

}  // namespace qe6
