// Deck assembly: the cards of the switched-on sets.

#ifndef GAME_DECK_H_
#define GAME_DECK_H_

#include <cstdint>
#include <map>

#include "qe6/qe6result.h"
#include "qe6/qe6types.h"

namespace qe6game {

// The cards, in file order, of every set whose record is Enabled, taken by
// name from every file those records name; advanced cards only when the
// setting is on. Each file is read once. Fails with the first file that
// cannot be read or decoded; an empty deck is no error.
qe6::Result<qe6::Deck> create_phonetic_set(
    const qe6::ApplicationSettingsT& settings,
    const std::map<int64_t, qe6::SetMetadata*>& target_sets);

}  // namespace qe6game

#endif  // GAME_DECK_H_
