#include "qe6/model/weakness.h"

#include <algorithm>

namespace qe6 {

bool StatisticsWeaker(const CardRecordT& a, const CardRecordT& b) {
  if (a.answers == 0 || b.answers == 0) return a.answers == 0 && b.answers != 0;
  // The shares of wrong answers, compared without rounding.
  __extension__ using Wide = __int128;  // counts up to 2^63 multiplied
  const Wide wrong_a = static_cast<Wide>(a.answers - a.right) * b.answers;
  const Wide wrong_b = static_cast<Wide>(b.answers - b.right) * a.answers;
  if (wrong_a != wrong_b) return wrong_a > wrong_b;
  // A card never answered right is the slowest of all.
  if ((a.right == 0) != (b.right == 0)) return a.right == 0;
  return a.avg_right > b.avg_right;
}

}  // namespace qe6
