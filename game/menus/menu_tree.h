// The menu tree: the ids of its static entries, its nodes, and the set
// entries start-up adds to it.

#ifndef GAME_MENUS_MENU_TREE_H_
#define GAME_MENUS_MENU_TREE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "orrel/orrel.h"
#include "qe6/store/qe6types.h"

namespace qe6game {

// Menu ids of the static tree.
inline constexpr int64_t MENU_ID_MAIN = 0;
inline constexpr int64_t ACTN_ID_BACK_TO_MAIN = 1;
inline constexpr int64_t MENU_ID_PRACTICE = 2;
inline constexpr int64_t ACTN_ID_CONFIGURE_FAMILIES = 3;
inline constexpr int64_t OPTN_ID_USE_ADVANCED = 4;
inline constexpr int64_t ACTN_ID_GAME_TIME_TRIAL = 5;
inline constexpr int64_t ACTN_ID_GAME_AFTER_IMAGE = 6;
inline constexpr int64_t MENU_ID_SETTINGS = 7;
inline constexpr int64_t OPTN_ID_ASCII_ART = 8;
inline constexpr int64_t OPTN_ID_INFINI_PRACTICE = 9;
inline constexpr int64_t OPTN_ID_WEIGHT_WORST = 10;
inline constexpr int64_t MENU_ID_STATS_TIME_TRIAL = 11;
inline constexpr int64_t MENU_ID_STATS_AFTER_IMAGE = 12;
inline constexpr int64_t OPTION_ID_STATS_TIME_TRIAL_VIEW_ALL = 13;
inline constexpr int64_t OPTION_ID_STATS_AFTER_IMAGE_VIEW_ALL = 14;
inline constexpr int64_t ACTN_ID_KANA_CHART = 15;
inline constexpr int64_t ACTN_ID_GAME_REVIEW_DUE = 16;
inline constexpr int64_t ACTN_ID_GAME_LOOK_ALIKES = 17;
inline constexpr int64_t ACTN_ID_PROGRESS = 18;
inline constexpr int64_t ACTN_ID_LEARN_NEW_KANA = 19;
inline constexpr int64_t OPTN_ID_TYPEFACE = 20;
inline constexpr int64_t MENU_ID_MAX_PREDEFINED = 21;

// The menu tree, the set entries made at start-up and the tables that lead
// from an entry's id back to its set. One per run.
struct MenuTree {
  MenuTree();
  MenuTree(const MenuTree&) = delete;
  MenuTree& operator=(const MenuTree&) = delete;

  orrel::OptionMenu MENU_MAIN;
  orrel::OptionMenu MENU_PRACTICE;
  orrel::OptionMenu MENU_SETTINGS;
  orrel::OptionMenu MENU_STATS_TIME_TRIAL;
  orrel::OptionMenu MENU_STATS_AFTER_IMAGE;
  orrel::OptionMenu ACTN_BACK_TO_MAIN;
  orrel::OptionMenu ACTN_CONFIGURE_FAMILIES;
  orrel::OptionMenu ACTN_GAME_TIME_TRIAL;
  orrel::OptionMenu ACTN_GAME_AFTER_IMAGE;
  orrel::OptionMenu ACTN_GAME_REVIEW_DUE;
  orrel::OptionMenu ACTN_GAME_LOOK_ALIKES;
  orrel::OptionMenu ACTN_KANA_CHART;
  orrel::OptionMenu ACTN_PROGRESS;
  orrel::OptionMenu ACTN_LEARN_NEW_KANA;
  orrel::OptionMenu OPTN_USE_ADVANCED;
  orrel::OptionMenu OPTN_ASCII_ART;
  orrel::OptionMenu OPTN_INFINI_PRACTICE;
  orrel::OptionMenu OPTN_WEIGHT_WORST;
  orrel::OptionMenu OPTN_TYPEFACE;
  orrel::OptionMenu OPTION_STATS_TIME_TRIAL_VIEW_ALL;
  orrel::OptionMenu OPTION_STATS_AFTER_IMAGE_VIEW_ALL;

  int64_t MENU_ID_MAX_DYNAMIC = MENU_ID_MAX_PREDEFINED;
  std::map<int64_t, qe6::SetMetadata*> PRACTICE_SET_CALLBACKS;
  std::map<int64_t, qe6::SetMetadata*> STATISTICS_SET_CALLBACKS;

  // Owners of what start-up adds; nothing is removed during a run.
  std::vector<std::unique_ptr<orrel::OptionMenu>> set_entries;
  std::vector<std::unique_ptr<qe6::SetMetadata>> sets;
};

// An entry that leads nowhere of its own: the caller acts on its id.
orrel::OptionMenu MenuEntry(int64_t id, std::string title);

// Runs a menu of its own, titled `title`, of `entries` until one is chosen:
// that entry's id, or none when the input has ended.
std::optional<int64_t> choose_entry(const char* title, std::vector<orrel::OptionMenu*> entries,
                                    orrel::Terminal& terminal);

}  // namespace qe6game

#endif  // GAME_MENUS_MENU_TREE_H_
