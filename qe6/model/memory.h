// A model of memory over time: FSRS-6 with its published default
// parameters, as its open reference implementation (ts-fsrs 5.x) computes
// it, rounding included. Each card has a difficulty D in [1, 10] and a
// stability S in days (the time after which recall falls to 90%), updated
// at every review; recall decays as a power of the time since the last.

#ifndef QE6_MODEL_MEMORY_H_
#define QE6_MODEL_MEMORY_H_

#include <cstdint>
#include <vector>

#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"

namespace qe6 {

// w0 to w20; w20 is the decay.
inline constexpr double kMemoryWeights[21] = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

// The grades of a review: qe6 gives kMemoryAgain for a wrong answer and
// kMemoryGood for a right one.
inline constexpr int kMemoryAgain = 1;
inline constexpr int kMemoryHard = 2;
inline constexpr int kMemoryGood = 3;
inline constexpr int kMemoryEasy = 4;

// The state after a review of `grade` `days` whole calendar days after the
// review before (0: the same day, which uses the short-term stability); for
// a card never reviewed, the first review's state.
MemoryState MemoryNextState(const MemoryState& state, int64_t days, int grade);

// The probability of recall `days` (not below 0) after the last review, of
// a card of stability `stability`.
double MemoryRecall(double days, double stability);

// The probability that a card the model has a review of is recalled at
// `now` plus `ahead` days, the time since its last review counted in days
// as a real number, never below 0.
double StatisticsRecall(const CardRecordT& r, const DateTime& now, double ahead = 0);

// The recall at `now` of each card of `records`; -1 for one the model has
// no review of.
std::vector<double> RecallsNow(const std::vector<CardRecordT>& records, const DateTime& now);

// A recall in whole percent, rounded down: a due card never shows 90.
int RecallPercent(double recall);

}  // namespace qe6

#endif  // QE6_MODEL_MEMORY_H_
