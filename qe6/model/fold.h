// Per-card records of the answers file, folded as it streams past, one
// session at a time, so that memory does not grow with the history; a large
// file is read in parts, on every core, and the parts' folds are joined.

#ifndef QE6_MODEL_FOLD_H_
#define QE6_MODEL_FOLD_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qe6/model/fold_sinks.h"
#include "qe6/model/memory.h"
#include "qe6/store/qe6types.h"
#include "qe6/store/session_starts.h"
#include "qe6/text/csv.h"
#include "qe6/text/result.h"

namespace qe6 {

// How the answers file is read. A large file is read in parts, on as many
// threads as there are cores, and the parts' totals are joined; when a
// join cannot be exact (a session met again in a later part, a row across
// a seam, any fault), the file is read again from the start in one part,
// which also gives the messages.
struct FoldPlan {
  // Where the parts after the first begin: each at the first line start at
  // or after its cut, in increasing order (a cut of 0 counts as 1). Unset:
  // decided by the file's size, the deck's and the cores; empty: one part,
  // as for a deck too large to be held by every part, whatever is set.
  std::optional<std::vector<uint64_t>> cuts;
  // At most this many threads fold parts at once; 0: one per core.
  unsigned threads = 0;
  size_t block = CsvReader::kDefaultBlock;
};

// No session at all: below every id.
inline constexpr int64_t kNoSession = std::numeric_limits<int64_t>::min();

// The records of the cards of `deck`, by place in it, from the answers file
// at `path` (a missing or unreadable file, a CSV fault or an answer that
// cannot be read is an error, with StatisticsResultsFromFile's messages on
// `err`); with a `sink`, each session's tally too; with the sessions'
// `starts`, each card's memory model too; with `max_session`, the largest
// session of the file's rows there (kNoSession for none).
Result<std::vector<CardRecordT>> StatisticsFoldAnswers(const std::string& path,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink,
                                                       const FoldPlan& plan = FoldPlan(),
                                                       const SessionStarts* starts = nullptr,
                                                       int64_t* max_session = nullptr,
                                                       ReviewObserver* reviews = nullptr);

// Goes on with a fold that StatisticsFoldAnswers made of the answers file
// when it ended at byte `offset`: takes the rows appended since into
// `records` (by place in `deck`) as the whole file's fold would have, the
// largest session into `*max_session`, and each new session's tally to
// `sink`. The new rows' sessions must all lie above `*max_session`, and
// each in one run, and every row must be read: false otherwise (and the
// records, the sink's tallies and what `reviews` saw are then of no use),
// for the file to be folded anew. `starts` need only hold the new sessions.
bool StatisticsFoldAnswersFrom(const std::string& path, uint64_t offset, const Deck& deck,
                               SessionSink* sink, const SessionStarts* starts,
                               std::vector<CardRecordT>* records, int64_t* max_session,
                               ReviewObserver* reviews = nullptr);

// Each record's average right time, from its sum.
void AverageRightTimes(std::vector<CardRecordT>* records);

// StatisticsFoldAnswers of the answers file in the state's data directory.
Result<std::vector<CardRecordT>> StatisticsCardRecords(const ApplicationStateT& state,
                                                       const Deck& deck, std::ostream& err,
                                                       SessionSink* sink = nullptr,
                                                       const SessionStarts* starts = nullptr);

}  // namespace qe6

#endif  // QE6_MODEL_FOLD_H_
