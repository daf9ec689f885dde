// The one model of the history that the screens and the weight-worst draw
// read: for the cards of a deck, one fold of the answers file with the
// memory model (dated by one pass over the sessions file), the sessions'
// tallies by month, and the counts of "mistakes.csv". A new screen adds a
// field here, not a pass over the files.

#ifndef QE6_MODEL_HISTORY_H_
#define QE6_MODEL_HISTORY_H_

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qe6/model/confusions.h"
#include "qe6/model/fold.h"
#include "qe6/model/progress.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/duration.h"
#include "qe6/text/result.h"

namespace qe6 {

struct HistoryModel {
  // By place in the deck; each with its memory model when the sessions file
  // was read.
  std::vector<CardRecordT> records;
  // Why the sessions file could not be read: no recall and no months then.
  std::optional<Error> sessions_unread;
  // By month (months since year 0), each session in the zone of its start;
  // a session not on record counts nowhere. With HistoryWants::months.
  std::map<int64_t, MonthTally> months;
  // Every pair of a card and a text typed for it (in no particular order).
  // With HistoryWants::confusions.
  std::vector<Confusion> confusions;
  // Why the mistakes file could not be read, when that was the error of
  // the load: the records above are whole then.
  std::optional<Error> confusions_unread;
  // With HistoryWants::progress: the answers of each day (each session on
  // the local day of its start) of the kProgressDays up to the latest, and
  // of the last kProgressWeeks weeks with answers; the sessions with
  // answers but no start on record; and the cards known at the end of each
  // week. Only these days and weeks are kept, so that they do not grow with
  // the years: a session of an older one, in any order, is not drawn.
  std::map<int64_t, AnswerTotals> days;
  std::map<int64_t, AnswerTotals> weeks;
  int64_t undated_games = 0;
  KnownByWeek known_weeks;
};

// What a reader needs besides the cards' records.
struct HistoryWants {
  bool months = false;
  bool confusions = false;
  // The records are of no use without the memory model (weight-worst): a
  // sessions file that cannot be read ends the reading there.
  bool only_with_memory = false;
  // The records' memory model: without it (the set view), the sessions
  // file is not read.
  bool memory = true;
  bool progress = false;
  // Only what the fold's cache holds of the deck, with what was appended
  // since: when it holds no fold of the deck (or there is no cache), an
  // error, and the files are not read whole.
  bool cache_only = false;
};

// The history of the cards of `deck` in the data directory `data_dir`. A
// sessions file that cannot be read is no error (sessions_unread says why,
// and the other files are read all the same); an answers or mistakes file
// that cannot be read is, with its messages on `err`, and the value holds
// what was known by then (sessions_unread among it). With a `cache_path`
// (qe6/store/fold_cache.h), what it holds of the history is read instead of
// the files wherever they are unchanged since, and folded on where they
// only grew; the cache is then brought up to date. The value and the
// messages are the same with the cache and without it.
Result<HistoryModel> LoadHistory(const std::string& data_dir, const Deck& deck,
                                 const HistoryWants& wants, std::ostream& err,
                                 const std::string& cache_path = "");

// A month as a count of months since year 0, from a date as days since
// 1970-01-01.
int64_t MonthOfDay(int64_t day);

}  // namespace qe6

#endif  // QE6_MODEL_HISTORY_H_
