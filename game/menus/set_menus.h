// The per-set menu entries: an "enable" entry in the practice menu and a
// "view" entry in the time-trial statistics menu for every discovered set.

#ifndef GAME_MENUS_SET_MENUS_H_
#define GAME_MENUS_SET_MENUS_H_

#include <ostream>

#include "game/world/exit_codes.h"
#include "game/menus/menu_tree.h"
#include "orrel/orrel.h"
#include "qe6/store/lock.h"
#include "qe6/store/qe6types.h"
#include "qe6/text/result.h"

namespace qe6game {

// Where the sets of a start come from: <DataDir>/sets when it exists (even
// empty, or as something that cannot be read: the learner's own is used
// alone); else qe6/sets under the first of the system data directories
// (`system_dirs`) that holds a set file, read-only; else none (empty),
// and <DataDir>/sets is reported missing.
std::string fallback_sets_dir(const std::string& data_dir,
                              const std::vector<std::string>& system_dirs);

// qe6/sets under the first of `system_dirs` that holds a set file, or "".
// The one place the sets that came with qe6 are read from: their drawings
// are below it, the look-alike table beside it, and --install-sets copies
// it.
std::string bundled_sets_dir(const std::vector<std::string>& system_dirs);

// The sets of the state's sets directory, or why they cannot be had.
using FoundSets = qe6::Result<std::vector<std::unique_ptr<qe6::SetMetadata>>>;
FoundSets discover_sets(const qe6::ApplicationStateT& state);

// Appends the entries of the `found` sets, then "back to main", to the
// menus. Ends the program (EXIT_ERR_SETS_QUERY, with its message on `err`)
// when discovery failed.
Exit setup_set_menus(const qe6::ApplicationStateT& state, FoundSets found, MenuTree& menus,
                     std::ostream& err);
// Discovers the sets and adds their entries, as above.
Exit setup_set_menus(const qe6::ApplicationStateT& state, MenuTree& menus,
                     std::ostream& err);

// Switches on, and marks, every set whose name the settings list, and
// switches off and unmarks every other. With `keep_shared`, as after a
// change in this window, a set whose name another set shares keeps its
// own switch: the settings cannot tell the two apart, and a toggle flips
// its own entry only.
void restore_set_marks(const MenuTree& menus, orrel::OptionMenuHandler& handler,
                       const qe6::ApplicationSettingsT& settings, bool keep_shared = false);

// The enable entry `id` was chosen: switches the set to the opposite of
// what this window shows, and so in the settings file (settings_change).
// The marks are the caller's to restore from the merged settings.
void set_toggle(int64_t id, const MenuTree& menus, qe6::ApplicationStateT& state,
                const qe6::LockWait& wait, std::ostream& err);

}  // namespace qe6game

#endif  // GAME_MENUS_SET_MENUS_H_
