// The kana chart on the terminal: one grid per set, two side by side where
// they fit in 80 columns, each cell the character and its recall in whole
// percent, coloured by how well it is known.

#ifndef QE6_SCREENS_KANA_CHART_H_
#define QE6_SCREENS_KANA_CHART_H_

#include <ostream>

#include "qe6/model/kana_chart.h"

namespace qe6 {

// The widest line of the chart, in terminal cells.
inline constexpr size_t kChartWidth = 80;

// Prints `chart`; `colours` chooses the legend, which names the colours or,
// without them, says what the numbers mean.
void StatisticsPrintKanaChart(const KanaChart& chart, std::ostream& out, bool colours);

}  // namespace qe6

#endif  // QE6_SCREENS_KANA_CHART_H_
