// The kana chart: every card of a deck in its place in the kana table, one
// grid per set, with its recall now. A card's place comes from its romaji,
// so any set written in the common romanisation lays out without a table
// of its own.

#ifndef QE6_MODEL_KANA_CHART_H_
#define QE6_MODEL_KANA_CHART_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qe6/model/history.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"
#include "qe6/text/result.h"

namespace qe6 {

// The rows of the kana table, by their first kana's romaji: the plain rows,
// then the voiced ones.
inline constexpr std::array<const char*, 16> kChartRows = {
    "a", "ka", "sa", "ta", "na", "ha", "ma", "ya",
    "ra", "wa", "n", "ga", "za", "da", "ba", "pa"};
// The columns: the five vowels, then the three yoon.
inline constexpr std::array<const char*, 8> kChartColumns = {"a", "i",  "u",  "e",
                                                             "o", "ya", "yu", "yo"};

struct KanaPlace {
  int row = 0;     // into kChartRows
  int column = 0;  // into kChartColumns
  bool operator==(const KanaPlace&) const = default;
};

// The place of a kana read `romaji` (lower case, Hepburn or Kunrei): ka is
// row ka, column a; shi row sa, column i; kya row ka, column ya; ja row za,
// column ya; n the row n. None for what has no place in the table (vu, fa,
// a pattern).
std::optional<KanaPlace> KanaPlaceOf(std::string_view romaji);

// How well a card is known now: the chart's colours.
enum class RecallBand {
  kNever,  // never answered, or no recall known
  kLow,    // below kFairPercent, or missed last time (due now whatever its recall)
  kFair,   // kFairPercent or more
  kSolid,  // kSolidPercent or more: known, not due
};
// Where the bands begin, in whole percent of recall, as the chart's legend
// says them.
inline constexpr int kFairPercent = 70;
inline constexpr int kSolidPercent = 90;
// The band of a recall (-1: none), read in whole percent as it is shown.
RecallBand RecallBandOf(double recall);

struct KanaChart {
  struct Cell {
    const FlashCardT* card = nullptr;  // none: no card of the set goes there
    double recall = -1;                // now; -1 when not known
    bool missed = false;               // its last answer was wrong: due now
    RecallBand band = RecallBand::kNever;
  };
  struct Grid {
    std::string set;
    std::array<std::array<Cell, kChartColumns.size()>, kChartRows.size()> cells;
    // The cards that have no place, or whose places were all taken by the
    // cards before them, in deck order.
    std::vector<Cell> unplaced;
  };
  std::vector<Grid> grids;  // by set, in deck order

  // Why no recall is shown when none is: the answers file could not be
  // read, or the sessions file could not, or there is no answer at all, or
  // none of the answers' sessions is in the sessions file.
  std::optional<Error> answers_unread;
  std::optional<Error> sessions_unread;
  bool any_answers = false;
  bool modelled = false;
  bool any_missed = false;  // a cell is missed
};

// The chart of the cards of `deck` at `now`, from their `history`; when it
// could not be read, every card without its recall. A card takes the place
// of the first of its romaji that has one still free in its set's grid.
KanaChart StatisticsKanaChart(const Deck& deck, const Result<HistoryModel>& history,
                              const DateTime& now);

}  // namespace qe6

#endif  // QE6_MODEL_KANA_CHART_H_
