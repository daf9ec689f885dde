// The line a game says after a miss: what was typed, and whose romaji it is.

#ifndef QE6_SCREENS_MISS_LINE_H_
#define QE6_SCREENS_MISS_LINE_H_

#include <cstddef>
#include <string>

#include "qe6/model/confusions.h"
#include "qe6/store/qe6types.h"

namespace qe6 {

// The most characters the miss line names.
inline constexpr size_t kMissLineCharacters = 5;

// The line a game says after the romaji of a missed `card`: what was typed,
// and which other cards it is the romaji of: You typed "me", which is め.
std::string MissLine(const std::string& typed, const FlashCardT& card,
                     const RomajiIndex& index);

}  // namespace qe6

#endif  // QE6_SCREENS_MISS_LINE_H_
