#include "game/menus/families.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <unordered_set>

#include "game/games/deck.h"
#include "game/menus/settings.h"
#include "qe6/text/qe6colours_unix.h"
#include "qe6/text/utf8.h"

namespace qe6game {

std::vector<std::string> deck_families(const qe6::Deck& deck) {
  qe6::Deck by_set = deck;
  std::stable_sort(by_set.begin(), by_set.end(),
                   [](const auto& a, const auto& b) { return a->Set < b->Set; });
  std::vector<std::string> families;
  std::set<std::string> seen;
  for (const qe6::CardRef& card : by_set) {
    if (!card->Family.empty() && seen.insert(card->Family).second)
      families.push_back(card->Family);
  }
  return families;
}

bool configure_families(qe6::ApplicationStateT& state, const MenuTree& menus,
                        orrel::Terminal& terminal, const qe6::LockWait& wait,
                        std::ostream& err) {
  auto [deck, error] = create_phonetic_set(state.Settings, menus.PRACTICE_SET_CALLBACKS);
  if (error) {
    say_set_file_error(*error, err);
    return true;
  }
  const std::vector<std::string> families = deck_families(deck);
  if (families.empty()) {
    err << "You have not selected any sets!\n" << kHowToBegin;
    return true;
  }

  // Entry i + 1 is family i; the three fixed entries follow.
  const int64_t n = static_cast<int64_t>(families.size());
  const int64_t kAllOn = n + 1, kAllOff = n + 2, kBack = n + 3;
  std::vector<orrel::OptionMenu> entries;
  for (int64_t i = 0; i < n; ++i) {
    entries.push_back({.Id = i + 1, .Title = qe6::Printable(families[i]),
                       .Submenus = std::nullopt, .Marked = false});
  }
  entries.push_back({.Id = kAllOn, .Title = "all on", .Submenus = std::nullopt, .Marked = false});
  entries.push_back({.Id = kAllOff, .Title = "all off", .Submenus = std::nullopt, .Marked = false});
  entries.push_back({.Id = kBack, .Title = "back", .Submenus = std::nullopt, .Marked = false});
  orrel::OptionMenu menu{.Id = 0, .Title = "configure families",
                         .Submenus = std::vector<orrel::OptionMenu*>(), .Marked = false};
  for (orrel::OptionMenu& entry : entries) menu.Submenus->push_back(&entry);
  auto [handler, handler_err] = orrel::NewOptionHandler(256, &terminal);
  (void)handler_err;  // a queue of 256 in a fresh handler cannot fail
  (void)handler->RegisterMenu(&menu);  // ids are distinct

  // Every choice switches the families it names to the opposite of what
  // this window shows, in the settings as they are now; the entries then
  // show the merged settings. Names are looked up in a set, so that a deck
  // of many families is shown and switched all at once in time linear in
  // them.
  auto show = [&] {
    const std::vector<std::string>& off = state.Settings.DisabledFamilies;
    const std::unordered_set<std::string> off_names(off.begin(), off.end());
    for (int64_t i = 0; i < n; ++i) entries[i].Marked = off_names.count(families[i]) == 0;
  };
  auto switch_families = [&](const std::vector<std::string>& names, bool on) {
    (void)settings_change(
        state,
        [&](qe6::ApplicationSettingsT& s) {
          settings_switch_families(names, on, s.DisabledFamilies);
        },
        wait, err);
    show();
  };
  show();
  for (;;) {
    auto [id, menu_err] = handler->ExecuteMenu(0, qe6::PS1, /*returnControl=*/true);
    if (menu_err && menu_err->Code == orrel::END_OF_INPUT) return false;
    if (id == kBack) return true;
    if (id >= 1 && id <= n) {
      switch_families({families[id - 1]}, !entries[id - 1].Marked);
    } else if (id == kAllOff || id == kAllOn) {
      switch_families(families, id == kAllOn);
    }
  }
}

}  // namespace qe6game
