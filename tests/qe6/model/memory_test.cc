/*
 * Replays tabled review sequences through MemoryNextState, then checks MemoryRecall against
 * separate rows, all within 1e-6.
 */
#include "qe6/model/memory.h"

#include <gtest/gtest.h>

#include <string>

namespace qe6 {
namespace {

// Rows of one sequence must stand together in step order, since the test carries its state from
// row to row.
struct GoldenStep {
  const char* sequence;
  int step;
  int64_t days;
  int grade;
  double difficulty;
  double stability;
};
struct GoldenRecall {
  double days;
  double stability;
  double recall;
};
#include "tests/qe6/model/fsrs_golden.inc"

// Every state of every sequence, and every recall, as the reference gives
// them.
TEST(MemoryTest, MatchesTheReference) {
  MemoryState state;
  std::string sequence;
  for (const GoldenStep& g : kGoldenSteps) {
    // Compares the text, not the pointers; a changed name starts again from a fresh state.
    if (g.sequence != sequence) state = MemoryState();
    sequence = g.sequence;
    SCOPED_TRACE(sequence + ", step " + std::to_string(g.step));
    // Carries on the computed state, not the tabled one, so an early error can show in later steps
    // too.
    state = MemoryNextState(state, g.days, g.grade);
    EXPECT_NEAR(state.difficulty, g.difficulty, 1e-6);
    EXPECT_NEAR(state.stability, g.stability, 1e-6);
  }
  for (const GoldenRecall& g : kGoldenRecalls) {
    EXPECT_NEAR(MemoryRecall(g.days, g.stability), g.recall, 1e-6) << g.days << " " << g.stability;
  }
}

}  // namespace
}  // namespace qe6
