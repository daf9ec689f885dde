/*
 * Finds the directory the sets come from, turns each loaded set into menu entries, and keeps the
 * sets' switches in step with the settings. setup_set_menus fills the id tables of the MenuTree,
 * and the later functions go from a chosen id to its set through them, so it has to run first. It
 * appends to the tree without looking for earlier entries, so it should succeed once per tree. The
 * settings know sets by name while the menus know them by id, which is why sets sharing a name
 * need extra care below.
 */
#include "game/menus/set_menus.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "game/menus/settings.h"
#include "qe6/store/path.h"
#include "qe6/store/qe6sets.h"
#include "qe6/text/utf8.h"

namespace qe6game {

std::string fallback_sets_dir(const std::string& data_dir,
                              const std::vector<std::string>& system_dirs) {
  struct stat st;
  const std::string own = qe6::PathJoin({data_dir, "sets"});
  // lstat does not follow links, so a dangling link named "sets" counts as present. Only ENOENT
  // leads to the bundled sets; a refusal such as EACCES does not.
  if (lstat(own.c_str(), &st) == 0 || errno != ENOENT) return "";
  return bundled_sets_dir(system_dirs);
}

std::string bundled_sets_dir(const std::vector<std::string>& system_dirs) {
  for (const std::string& dir : system_dirs) {
    const std::string sets = qe6::PathJoin({dir, "qe6", "sets"});
    std::error_code ec;
    // With the error code, a missing or unreadable directory throws nothing: the loop ends and the
    // next system directory is tried.
    for (auto it = std::filesystem::directory_iterator(sets, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (it->path().extension() == ".json") return sets;
    }
  }
  return "";
}

FoundSets discover_sets(const qe6::ApplicationStateT& state) {
  return qe6::SetsLoadAvailable(qe6::SetsDirectoryOf(state.DataDir, state.SetsDir));
}

Exit setup_set_menus(const qe6::ApplicationStateT& state, MenuTree& menus,
                     std::ostream& err) {
  return setup_set_menus(state, discover_sets(state), menus, err);
}

Exit setup_set_menus(const qe6::ApplicationStateT& state, FoundSets found, MenuTree& menus,
                     std::ostream& err) {
  const std::string sets_dir = qe6::SetsDirectoryOf(state.DataDir, state.SetsDir);
  auto& [sets, error] = found;
  if (error) {
    err << "Couldn't load available sets! Do they exist?\n"
        << qe6::Printable(error->message) << "\n";
    struct stat st;
    if (lstat(sets_dir.c_str(), &st) != 0 && errno == ENOENT) {
      // A first run: the sets that come with qe6 are one command away.
      err << "Run \"qe6 --install-sets\" to copy the sets that come with qe6 there, or put "
             "your own set files in "
          << qe6::Printable(sets_dir) << ".\n";
    }
    return EXIT_ERR_SETS_QUERY;
  }
  // Ids go in pairs from MENU_ID_MAX_DYNAMIC, which starts at 21: the first set gets 21 for
  // "enable" and 22 for "view", the second 23 and 24.
  for (auto& set : sets) {
    const int64_t id = menus.MENU_ID_MAX_DYNAMIC;
    auto enable = std::make_unique<orrel::OptionMenu>(orrel::OptionMenu{
        .Id = id, .Title = "enable ~ " + qe6::Printable(set->Name) + " ~",
        .Submenus = std::nullopt, .Marked = false});
    auto view = std::make_unique<orrel::OptionMenu>(orrel::OptionMenu{
        .Id = id + 1, .Title = "view " + qe6::Printable(set->Name) + " ->",
        .Submenus = std::nullopt, .Marked = false});
    // The plain pointers are taken before the owners move into set_entries below; the nodes stay
    // at their heap addresses when that vector grows.
    menus.MENU_PRACTICE.Submenus->push_back(enable.get());
    menus.MENU_STATS_TIME_TRIAL.Submenus->push_back(view.get());
    // One record behind both entries.
    menus.PRACTICE_SET_CALLBACKS[id] = set.get();
    menus.STATISTICS_SET_CALLBACKS[id + 1] = set.get();
    menus.set_entries.push_back(std::move(enable));
    menus.set_entries.push_back(std::move(view));
    menus.sets.push_back(std::move(set));
    menus.MENU_ID_MAX_DYNAMIC += 2;
  }
  // One shared node closes all three menus, so its id means the same wherever it is chosen.
  menus.MENU_PRACTICE.Submenus->push_back(&menus.ACTN_BACK_TO_MAIN);
  menus.MENU_STATS_TIME_TRIAL.Submenus->push_back(&menus.ACTN_BACK_TO_MAIN);
  menus.MENU_STATS_AFTER_IMAGE.Submenus->push_back(&menus.ACTN_BACK_TO_MAIN);
  return std::nullopt;
}

void restore_set_marks(const MenuTree& menus, orrel::OptionMenuHandler& handler,
                       const qe6::ApplicationSettingsT& settings, bool keep_shared) {
  // The list may be long, the sets few: the list is read once, and each
  // name looked up among the sets.
  std::unordered_multimap<std::string_view, qe6::SetMetadata*> sets;
  for (const auto& [id, set] : menus.PRACTICE_SET_CALLBACKS) sets.emplace(set->Name, set);
  // Say two sets are named "basic" and one was just switched off: the name stays listed for the
  // other, and without this test the first would come back on.
  auto follows = [&](const qe6::SetMetadata* set) {
    return !keep_shared || sets.count(set->Name) == 1;
  };
  // Everything that follows the settings goes off first, so an absent list leaves it off; a listed
  // name that no set bears matches nothing.
  for (const auto& [id, set] : menus.PRACTICE_SET_CALLBACKS) {
    if (follows(set)) set->Enabled = false;
  }
  if (settings.EnabledSets) {
    for (const std::string& name : *settings.EnabledSets) {
      auto [first, last] = sets.equal_range(name);
      for (auto it = first; it != last; ++it) {
        if (follows(it->second)) it->second->Enabled = true;
      }
    }
  }
  for (const auto& [id, set] : menus.PRACTICE_SET_CALLBACKS)
    (void)handler.MarkMenu(id, set->Enabled);
}

void set_toggle(int64_t id, const MenuTree& menus, qe6::ApplicationStateT& state,
                const qe6::LockWait& wait, std::ostream& err) {
  // at() throws for an id that is not an "enable" entry, such as a "view" id.
  qe6::SetMetadata* set = menus.PRACTICE_SET_CALLBACKS.at(id);
  // Switched to the opposite of what this window shows; another window's
  // choices for other sets stay.
  set->Enabled = !set->Enabled;
  // The file holds names: a name stays while any set of it is on here, so
  // that the next start does not switch that one off too.
  bool name_on = false;
  // Counted after the flip: with two sets of one name on, switching one off leaves name_on true,
  // and switching off the second makes it false and drops the name.
  for (const auto& [other_id, other] : menus.PRACTICE_SET_CALLBACKS)
    name_on = name_on || (other->Enabled && other->Name == set->Name);
  (void)settings_change(
      state, [&](qe6::ApplicationSettingsT& s) { settings_mod_set(set->Name, name_on, s); },
      wait, err);
}

}  // namespace qe6game
