// Deck assembly: the cards of the switched-on sets, the families left out,
// and the weighted draw of weight-worst.

#ifndef GAME_GAMES_DECK_H_
#define GAME_GAMES_DECK_H_

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/world/world.h"
#include "qe6/model/fold.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/datetime.h"
#include "qe6/text/result.h"

namespace qe6game {

// The cards, in file order, of every set whose record is Enabled, taken by
// name from every file those records name; advanced cards only when the
// setting is on. Each file is read once. Fails with the first file that
// cannot be read or decoded; an empty deck is no error.
qe6::Result<qe6::Deck> create_phonetic_set(
    const qe6::ApplicationSettingsT& settings,
    const std::map<int64_t, qe6::SetMetadata*>& target_sets);

// The names of the sets whose record is Enabled: a set is switched on by
// its name, in every file that holds it.
std::set<std::string> enabled_set_names(const std::map<int64_t, qe6::SetMetadata*>& target_sets);

// The play flow's message for a set file that create_phonetic_set could
// not read, on `err`.
void say_set_file_error(const qe6::Error& error, std::ostream& err);

// Said under "You have not selected any sets!", when a game finds no card
// to play: how to begin.
inline constexpr char kHowToBegin[] =
    "Switch one on in \"play a game!\", or learn a row at a time: \"learn new kana ->\".\n";

// Leaves out the cards whose family is switched off in the settings; cards
// without a family always stay.
void drop_disabled_families(const qe6::ApplicationSettingsT& settings, qe6::Deck* deck);

// How many cards a weight-worst game of `n` cards asks: half of them,
// rounded up, but at least ten (or all, when there are fewer).
size_t weight_worst_size(size_t n);

// The weight-worst weights, in millionths: a card weighs its chance of
// having been forgotten by this time tomorrow, 1 - R(t + 1 day) by the
// memory model with t the time since its last review, but at least 0.05,
// so that a well-known card still comes up now and then; a card the model
// has no review of weighs 1.
inline constexpr uint64_t kWeightUnit = 1000000;
std::vector<uint64_t> weight_worst_weights(const std::vector<qe6::CardRecordT>& records,
                                           const qe6::DateTime& now);

// Draws `k` of the cards without replacement, each draw taking a card with
// a chance in proportion to its weight, in the order drawn.
qe6::Deck weighted_draw(const qe6::Deck& deck, const std::vector<uint64_t>& weights,
                        size_t k, Random& random);

}  // namespace qe6game

#endif  // GAME_GAMES_DECK_H_
