// What a fold of the answers file hands out as it streams past: each
// session's tally of answers, and the cards' records before each session's
// reviews. Apart from the fold itself, so that the fold's parts and its
// readers share them without one including the other.

#ifndef QE6_MODEL_FOLD_SINKS_H_
#define QE6_MODEL_FOLD_SINKS_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "qe6/store/qe6types.h"
#include "qe6/text/duration.h"

namespace qe6 {

// Answers and their right times, summed: what one session answered of a
// deck's cards (SessionTallyT), or a set's or a month's answers.
struct AnswerTotals {
  int64_t answers = 0;
  int64_t right = 0;
  uint64_t right_sum = 0;  // of the right answers' durations; wraps like it

  void Add(int64_t more_answers, int64_t more_right, uint64_t more_sum) {
    answers += more_answers;
    right += more_right;
    right_sum += more_sum;
  }
  // The average right time, to the millisecond (finer is noise here); none
  // without a right answer.
  std::optional<Duration> AverageRight() const;
};
using SessionTallyT = AnswerTotals;

// The games and answers of one calendar month.
struct MonthTally {
  int64_t games = 0;
  AnswerTotals totals;
};

// Takes the tally of every session as the answers file is folded, in no
// particular order, one call at a time (though not always on one thread).
class SessionSink {
 public:
  virtual ~SessionSink() = default;
  // Forget every tally taken so far: the file is folded again.
  virtual void Restart() = 0;
  virtual void Session(int64_t session, const SessionTallyT& tally) = 0;
};

// Sees every card's record before each session's reviews are taken into
// the memory model, in session order, one call at a time: what the model
// said of the cards at any moment of the history.
class ReviewObserver {
 public:
  virtual ~ReviewObserver() = default;
  // Forget what was seen: the file is folded again.
  virtual void Restart() = 0;
  virtual void Before(const SessionStart& start, const std::vector<CardRecordT>& records) = 0;
};

}  // namespace qe6

#endif  // QE6_MODEL_FOLD_SINKS_H_
