// What the time-trial overview shows, as plain data computed from the model
// of the history (history.h): the rows of its tables, the due line's
// figures and the months. screens/overview.h prints it.

#ifndef QE6_MODEL_OVERVIEW_DATA_H_
#define QE6_MODEL_OVERVIEW_DATA_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qe6/model/due.h"
#include "qe6/model/history.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"

namespace qe6 {

struct OverviewData {
  // No answer at all: the overview only asks for a game.
  bool any_answers = false;

  struct SetRow {
    std::string name;
    int64_t cards = 0;
    int64_t answered = 0;  // cards answered at least once
    AnswerTotals totals;
  };
  std::vector<SetRow> sets;  // by name

  // Whether the memory model knows any card; when not, why not: the
  // sessions file could not be read (`sessions_unread`), or none of the
  // answers' sessions is in it.
  std::optional<Error> sessions_unread;
  // With the model: how many of the cards it knows are due now, of how
  // many, and when the first falls due (seconds since 1970) when none is.
  int64_t due = 0;
  int64_t known = 0;
  int64_t first_due = 0;
  bool modelled() const { return !sessions_unread && known > 0; }

  struct CardRow {
    const FlashCardT* card = nullptr;
    AnswerTotals totals;
    double recall = -1;  // now; with the model only
  };
  // The weakest cards, weakest first: the lowest recall now, ties (and all
  // of them without the model) in the weakness order.
  std::vector<CardRow> weakest;

  struct MixedUpRow {
    const FlashCardT* card = nullptr;
    std::string typed;
    int64_t times = 0;
    std::string which_is;  // the characters whose game takes the text
    int64_t only_face = 0;  // Confusion::OnlyFace
  };
  // The pairs of a card and a text typed for it that come up most.
  std::vector<MixedUpRow> mixed_up;

  struct MonthRow {
    int64_t month = 0;  // months since year 0
    MonthTally tally;
  };
  std::vector<MonthRow> months;  // the last twelve with answers, oldest first
};

// The overview of the cards of `deck` at `now`, from their `history` (with
// months and confusions). A typed text is looked up among the cards of
// `every_card` (as a miss line looks it up: every card of every set), or of
// `deck` without it.
OverviewData StatisticsOverviewData(const Deck& deck, const HistoryModel& history,
                                    const DateTime& now,
                                    const RomajiIndex* every_card = nullptr);

}  // namespace qe6

#endif  // QE6_MODEL_OVERVIEW_DATA_H_
