#include "qe6/qe6totals.h"

#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "qe6/qe6csv.h"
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
  int fd = StatisticsOpen(path, err, &open_error);
  if (fd < 0) return open_error;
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
    if (reader.size() < kResultColumns) continue;
    int64_t session;
    if (!ParseInt64(reader[kResultSession], &session)) continue;
    int64_t id;
    bool right = false;
    Duration duration = 0;
    const std::vector<size_t>* ids = lookup.CardsOf(reader[kResultSet]);
    // Rows of other sets are only checked; their values are never used.
    if (!StatisticsReadAnswer(reader.fields(), &id, &right, ids ? &duration : nullptr)) {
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

}  // namespace qe6
