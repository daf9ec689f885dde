// The settings file "settings.json": its text, its loading at start-up, its
// atomic rewrite after every change, and the option entries of the menus.

#ifndef GAME_MENUS_SETTINGS_H_
#define GAME_MENUS_SETTINGS_H_

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "orrel/orrel.h"
#include "qe6/store/lock.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// The compact JSON text of the settings, all five keys in file order.
std::string settings_encode(const qe6::ApplicationSettingsT& settings);

// Decodes `text` into `settings`. Text that is not one JSON value changes
// nothing; a value of the wrong type spoils only its own field. Returns
// whether everything was read without fault.
bool settings_decode(std::string_view text, qe6::ApplicationSettingsT& settings);

// Replaces "settings.json" in the data directory whole: the text goes to a
// new temporary file that is synchronised and renamed over the old one, so
// a failed save leaves the previous file intact. A file that was damaged
// when loaded is kept as "settings.json.bad" first. Returns false on any
// failure.
bool settings_to_file(qe6::ApplicationStateT& state);

// One change of the settings, such as one set switched on.
using SettingsChange = std::function<void(qe6::ApplicationSettingsT&)>;

// Makes `change` to the settings file as it is now, under the lock of the
// data directory (waited for as `wait` says), so that what another qe6
// window saved meanwhile stays; the merged settings become this window's.
// When the lock cannot be had or the file cannot be written, says so on
// `err`, makes the change to this window's settings alone and returns false.
bool settings_change(qe6::ApplicationStateT& state, const SettingsChange& change,
                     const qe6::LockWait& wait, std::ostream& err);

// Loads "settings.json", creating it whole with the current settings first
// when it does not exist. Returns whether it was read and decoded without
// fault; when not, the file counts as damaged.
bool settings_from_file(qe6::ApplicationStateT& state);

// Adds `set` to the enabled list (when `state` is on and it is not listed)
// or removes its first occurrence (when `state` is off). Does not save.
void settings_mod_set(const std::string& set, bool state,
                      qe6::ApplicationSettingsT& settings);

// Switches each of `families` on or off in `off`, the names switched off,
// in time linear in both.
void settings_switch_families(const std::vector<std::string>& families, bool on,
                              std::vector<std::string>& off);

// The option entries: whether `id` is one, and its action (set the setting
// to the opposite of what this window's settings, and so its mark, say, or
// for the typeface the next face, gothic, mincho, pen, mixed, and save it
// with settings_change; the marks are the caller's to restore from the
// merged settings).
bool is_option_id(int64_t id);
void option_toggle(int64_t id, qe6::ApplicationStateT& state, const qe6::LockWait& wait,
                   std::ostream& err);

// The title of the typeface entry: "typeface: pen".
std::string typeface_title(const qe6::ApplicationSettingsT& settings);

// Marks the option entries from the settings, and names the face on the
// typeface entry (marked when it is not gothic).
void restore_option_marks(orrel::OptionMenuHandler& handler,
                          const qe6::ApplicationSettingsT& settings);

}  // namespace qe6game

#endif  // GAME_MENUS_SETTINGS_H_
