// What the fold's cache holds of the history (the payload of the cache file
// of qe6/store/fold_cache.h): the folds of the decks last read, each with
// its cards by set and id so that it can go on without the set files, the
// largest session folded, and the count of "mistakes.csv". Every value is
// kept exactly (doubles by their bits), so that a fold that goes on from
// the cache equals one of the whole files.

#ifndef QE6_MODEL_HISTORY_CACHE_H_
#define QE6_MODEL_HISTORY_CACHE_H_

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qe6/model/confusions.h"
#include "qe6/model/fold.h"
#include "qe6/model/fold_sinks.h"
#include "qe6/model/progress.h"
#include "qe6/model/streak.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// The fold of one deck.
struct CachedFold {
  std::vector<std::pair<std::string, int64_t>> cards;  // set and id, by place
  bool memory = false;                                 // the records hold the memory model
  bool months = false;                                 // `months` holds the deck's months
  std::vector<CardRecordT> records;                    // by place
  std::map<int64_t, MonthTally> months_tally;
  // With `progress`: the days' answers, the games without a date and the
  // cards known at each week's end.
  bool progress = false;
  std::map<int64_t, AnswerTotals> days;
  std::map<int64_t, AnswerTotals> weeks;
  int64_t undated_games = 0;
  KnownByWeek known_weeks;

  // Whether this is the fold of `deck`.
  bool Of(const Deck& deck) const;
  // A deck of cards that are only these sets and ids, for a fold to go on.
  Deck KeysDeck() const;
};

// What start-up reads of the sessions file and the two game files: the
// summary of the sessions' days, and where each file's newest rows start.
struct CachedStartup {
  DaySummary days{0};
  std::array<std::vector<uint64_t>, 3> newest;  // sessions, after image, time trial
};

struct CachedHistory {
  // The largest session id of the answers folded, and of the sessions file
  // when it was read: rows appended with larger ids only can be folded on
  // top of what is known.
  int64_t floor = kNoSession;
  std::vector<CachedFold> folds;  // the most recently read first
  // The count of "mistakes.csv", when it is known: its pairs and rows.
  bool has_confusions = false;
  uint64_t mistake_rows = 0;
  std::vector<Confusion> confusions;
};

// (Not const: the day summary is tidied first.)
std::string CachedStartupText(CachedStartup& startup);
std::optional<CachedStartup> ParseCachedStartup(std::string_view text);

// The parts of the cache's payload (PayloadParts) kept here.
inline constexpr char kHistoryPart[] = "history";
inline constexpr char kStartupPart[] = "start-up";

// At most this many decks' folds are kept: the least recently read goes.
inline constexpr size_t kCachedFolds = 8;

std::string CachedHistoryText(const CachedHistory& history);
// None for a text that is not one CachedHistoryText wrote, or whose values
// no fold could have given (a negative count, a right count above the
// answers, a difficulty or stability out of its range or not a number).
std::optional<CachedHistory> ParseCachedHistory(std::string_view text);

}  // namespace qe6

#endif  // QE6_MODEL_HISTORY_CACHE_H_
