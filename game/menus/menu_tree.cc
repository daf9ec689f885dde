/*
 * Builds the fixed part of the menu tree and runs one-off menus that stand outside it. The nodes
 * are members of one object and point to each other by address, so a MenuTree must stay where it
 * is while its menus are in use. The constructor makes the leaves first and then the lists that
 * point to them; setup_set_menus later appends the entries of the sets.
 */
#include "game/menus/menu_tree.h"

#include "qe6/text/qe6colours_unix.h"

namespace qe6game {

orrel::OptionMenu MenuEntry(int64_t id, std::string title) {
  return orrel::OptionMenu{.Id = id, .Title = std::move(title), .Submenus = std::nullopt,
                           .Marked = false};
}

namespace {

// Unlike MenuEntry, this always gives the node a list, which setup_set_menus relies on when it
// appends through Submenus without a check.
orrel::OptionMenu Menu(int64_t id, const char* title,
                       std::vector<orrel::OptionMenu*> entries) {
  return orrel::OptionMenu{.Id = id, .Title = title,
                           .Submenus = std::move(entries), .Marked = false};
}

}  // namespace

MenuTree::MenuTree()
    : ACTN_BACK_TO_MAIN{.Id = ACTN_ID_BACK_TO_MAIN, .Title = "back to main",
                        .Submenus = std::nullopt, .Marked = true},
      ACTN_CONFIGURE_FAMILIES(
          MenuEntry(ACTN_ID_CONFIGURE_FAMILIES, "configure families ->")),
      ACTN_GAME_TIME_TRIAL(MenuEntry(ACTN_ID_GAME_TIME_TRIAL, "play time trial ->")),
      ACTN_GAME_AFTER_IMAGE(MenuEntry(ACTN_ID_GAME_AFTER_IMAGE, "play after image ->")),
      ACTN_GAME_REVIEW_DUE(MenuEntry(ACTN_ID_GAME_REVIEW_DUE, "review what is due ->")),
      // The line feed leaves an empty line under the last game in the menu.
      ACTN_GAME_LOOK_ALIKES(MenuEntry(ACTN_ID_GAME_LOOK_ALIKES, "drill the look-alikes ->\n")),
      ACTN_KANA_CHART(MenuEntry(ACTN_ID_KANA_CHART, "your kana chart")),
      ACTN_PROGRESS(MenuEntry(ACTN_ID_PROGRESS, "your progress ->")),
      ACTN_LEARN_NEW_KANA(MenuEntry(ACTN_ID_LEARN_NEW_KANA, "learn new kana ->")),
      OPTN_USE_ADVANCED(MenuEntry(OPTN_ID_USE_ADVANCED, "use advanced cards")),
      OPTN_ASCII_ART(MenuEntry(OPTN_ID_ASCII_ART, "ascii art")),
      OPTN_INFINI_PRACTICE(MenuEntry(OPTN_ID_INFINI_PRACTICE, "infini-practice")),
      OPTN_WEIGHT_WORST(MenuEntry(OPTN_ID_WEIGHT_WORST, "weight-worst")),
      OPTN_TYPEFACE(MenuEntry(OPTN_ID_TYPEFACE, "typeface: gothic")),
      OPTION_STATS_TIME_TRIAL_VIEW_ALL(
          MenuEntry(OPTION_ID_STATS_TIME_TRIAL_VIEW_ALL, "for all sets ->")),
      OPTION_STATS_AFTER_IMAGE_VIEW_ALL(
          MenuEntry(OPTION_ID_STATS_AFTER_IMAGE_VIEW_ALL, "for all sets ->")) {
  // The practice and statistics menus get no "back to main" here: setup_set_menus adds it after
  // the set entries, so that it comes last.
  MENU_PRACTICE = Menu(MENU_ID_PRACTICE, "play a game!",
                       {&ACTN_CONFIGURE_FAMILIES, &ACTN_GAME_TIME_TRIAL,
                        &ACTN_GAME_AFTER_IMAGE, &ACTN_GAME_REVIEW_DUE,
                        &ACTN_GAME_LOOK_ALIKES, &OPTN_USE_ADVANCED});
  // setup_set_menus adds nothing to this menu, so it carries its own way back from the start.
  MENU_SETTINGS = Menu(MENU_ID_SETTINGS, "settings",
                       {&OPTN_ASCII_ART, &OPTN_INFINI_PRACTICE,
                        &OPTN_WEIGHT_WORST, &OPTN_TYPEFACE, &ACTN_BACK_TO_MAIN});
  MENU_STATS_TIME_TRIAL = Menu(MENU_ID_STATS_TIME_TRIAL, "time trial statistics",
                               {&OPTION_STATS_TIME_TRIAL_VIEW_ALL});
  MENU_STATS_AFTER_IMAGE =
      Menu(MENU_ID_STATS_AFTER_IMAGE, "after image statistics",
           {&OPTION_STATS_AFTER_IMAGE_VIEW_ALL});
  // The menus are listed by address, so entries appended to them later are reached from here
  // without a change to this list.
  MENU_MAIN = Menu(MENU_ID_MAIN, "main",
                   {&MENU_PRACTICE, &MENU_SETTINGS, &MENU_STATS_TIME_TRIAL,
                    &MENU_STATS_AFTER_IMAGE, &ACTN_KANA_CHART, &ACTN_PROGRESS,
                    &ACTN_LEARN_NEW_KANA});
}

std::optional<int64_t> choose_entry(const char* title, std::vector<orrel::OptionMenu*> entries,
                                    orrel::Terminal& terminal) {
  // The id -1 lies outside the static ids 0 to 20 and the set ids, which count up from 21, so it
  // cannot clash with an entry of the tree.
  orrel::OptionMenu menu{.Id = -1, .Title = title, .Submenus = std::move(entries),
                         .Marked = false};
  auto [handler, err] = orrel::NewOptionHandler(256, &terminal);
  (void)err;  // a queue of 256 in a fresh handler cannot fail
  (void)handler->RegisterMenu(&menu);  // ids are distinct
  auto [id, menu_err] = handler->ExecuteMenu(menu.Id, qe6::PS1, /*returnControl=*/true);
  if (menu_err && menu_err->Code == orrel::END_OF_INPUT) return std::nullopt;
  return id;
}

}  // namespace qe6game
