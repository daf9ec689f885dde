// Card families: the "configure families" menu, where the player switches
// the rows of the kana chart (the families of the cards) on and off.

#ifndef GAME_MENUS_FAMILIES_H_
#define GAME_MENUS_FAMILIES_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "game/menus/menu_tree.h"
#include "orrel/orrel.h"
#include "qe6/store/lock.h"

namespace qe6game {

// The families of `deck`, in the order of first appearance with the sets in
// name order and the cards of a set in file order; one name covers every set
// that uses it. Cards without a family have none.
std::vector<std::string> deck_families(const qe6::Deck& deck);

// Runs "configure families" for the cards of the enabled sets (advanced ones
// only while they are on): one entry per family, marked while it is on,
// then "all on", "all off" and "back". Every choice is saved at once, merged
// into the settings file as settings_change does. With
// no family to show it says so and returns at once. False when the input
// ended.
bool configure_families(qe6::ApplicationStateT& state, const MenuTree& menus,
                        orrel::Terminal& terminal, const qe6::LockWait& wait,
                        std::ostream& err);

}  // namespace qe6game

#endif  // GAME_MENUS_FAMILIES_H_
