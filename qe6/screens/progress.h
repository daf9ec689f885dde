// "Your progress" on the terminal: four pictures in 80 columns, each at
// most 10 lines high, drawn with shades and blocks only, so that they read
// the same without colour.

#ifndef QE6_SCREENS_PROGRESS_H_
#define QE6_SCREENS_PROGRESS_H_

#include <ostream>

#include "qe6/model/progress_data.h"

namespace qe6 {

void StatisticsPrintProgress(const ProgressData& data, std::ostream& out);

}  // namespace qe6

#endif  // QE6_SCREENS_PROGRESS_H_
