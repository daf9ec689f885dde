#include "qe6/model/memory.h"

#include <algorithm>
#include <cmath>

namespace qe6 {
namespace {

constexpr const double* w = kMemoryWeights;
constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500;

// The reference rounds its intermediate values to eight decimals, halves
// upwards; so does this, so that both give the same states.
double Round8(double x) { return std::floor(x * 1e8 + 0.5) / 1e8; }

double Clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

double InitialDifficulty(int grade) { return Round8(w[4] - std::exp((grade - 1) * w[5]) + 1); }

// The difficulty that mean reversion pulls towards: that of a first "easy".
const double kEasyDifficulty = InitialDifficulty(kMemoryEasy);

double NextDifficulty(double d, int grade) {
  // Linear damping; "good" leaves the difficulty as it is (Round8(0) is 0).
  const double next = grade == kMemoryGood ? d : d + Round8(-w[6] * (grade - 3) * (10 - d) / 9);
  return Clamp(Round8(w[7] * kEasyDifficulty + (1 - w[7]) * next), 1, 10);
}

// The short-term growth of stability is s^-w19 times this factor of the
// grade; for "hard" and better it is at least 1.
const double kShortTermFactor[] = {0, std::exp(w[17] * (kMemoryAgain - 3 + w[18])),
                                   std::exp(w[17] * (kMemoryHard - 3 + w[18])),
                                   std::exp(w[17] * (kMemoryGood - 3 + w[18])),
                                   std::exp(w[17] * (kMemoryEasy - 3 + w[18]))};
// Above its stability (with a margin far beyond pow's error) the growth of
// a grade of "hard" or better is 1 for certain, and pow need not be asked:
// most same-day reviews of a card learnt long ago are such.
double FlatAbove(int grade) { return std::pow(kShortTermFactor[grade], 1 / w[19]) * 1.000001; }
const double kShortTermFlat[] = {0, 0, FlatAbove(kMemoryHard), FlatAbove(kMemoryGood),
                                 FlatAbove(kMemoryEasy)};

double ShortTermStability(double s, int grade) {
  double grow = 1;
  if (grade == kMemoryAgain || s <= kShortTermFlat[grade]) {
    grow = std::pow(s, -w[19]) * kShortTermFactor[grade];
    // The reference's floor. It matters only in the margin just below
    // kShortTermFlat, where the growth falls a hair under 1 and the product
    // would round to another eighth decimal than the reference's.
    if (grade >= kMemoryHard) grow = std::max(grow, 1.0);
  }
  return Round8(Clamp(s * grow, kMinStability, kMaxStability));
}

double RecallStability(double d, double s, double r, int grade) {
  const double hard = grade == kMemoryHard ? w[15] : 1;
  const double easy = grade == kMemoryEasy ? w[16] : 1;
  return Round8(Clamp(s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) *
                                   (std::exp((1 - r) * w[10]) - 1) * hard * easy),
                      kMinStability, kMaxStability));
}

double ForgetStability(double d, double s, double r) {
  const double after = Round8(Clamp(w[11] * std::pow(d, -w[12]) *
                                        (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]),
                                    kMinStability, kMaxStability));
  return Clamp(Round8(s / std::exp(w[17] * w[18])), kMinStability, after);
}

// f in R = (1 + f t / S)^-w20, so that R = 0.9 at t = S.
const double kRecallFactor = Round8(std::exp(std::log(0.9) / -w[20]) - 1);

}  // namespace

MemoryState MemoryNextState(const MemoryState& state, int64_t days, int grade) {
  if (!state.reviewed()) {
    return {Clamp(InitialDifficulty(grade), 1, 10), std::max(w[grade - 1], 0.1)};
  }
  const double d = state.difficulty, s = state.stability;
  double next_s;
  if (days <= 0) {
    next_s = ShortTermStability(s, grade);
  } else {
    const double r = MemoryRecall(static_cast<double>(days), s);
    next_s = grade == kMemoryAgain ? ForgetStability(d, s, r) : RecallStability(d, s, r, grade);
  }
  return {NextDifficulty(d, grade), next_s};
}

double MemoryRecall(double days, double stability) {
  return Round8(std::pow(1 + kRecallFactor * std::max(days, 0.0) / stability, -w[20]));
}

double StatisticsRecall(const CardRecordT& r, const DateTime& now, double ahead) {
  const double since = static_cast<double>(now.Unix - r.last_review.unix) + now.Nanos * 1e-9;
  return MemoryRecall(std::max(since / 86400, 0.0) + ahead, r.memory.stability);
}

std::vector<double> RecallsNow(const std::vector<CardRecordT>& records, const DateTime& now) {
  std::vector<double> recall(records.size(), -1);
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].memory.reviewed()) recall[i] = StatisticsRecall(records[i], now);
  }
  return recall;
}

int RecallPercent(double recall) { return static_cast<int>(std::floor(recall * 100)); }

}  // namespace qe6
