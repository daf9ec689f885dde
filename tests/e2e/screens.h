// What the end-to-end tests expect to see: the palette's bytes, the menus
// as printed, the countdown and the default settings text.

#ifndef TESTS_E2E_SCREENS_H_
#define TESTS_E2E_SCREENS_H_

#include <string>
#include <utility>
#include <vector>

#include "qe6/text/qe6colours_unix.h"

namespace e2e {

inline const std::string PS1 = qe6::PS1;
inline const std::string kClear = "\033[H\033[2J";
inline const std::string kGreen = "\033[38;5;46;1m";
inline const std::string kRed = "\033[38;5;196;1m";
inline const std::string kReset = "\033[0m";

// The data directory, relative to the home.
inline const std::string kDir = ".local/share/qe6/";

// A menu as printed: header, entries ("*" in front when marked), prompt.
inline std::string Menu(const std::string& title,
                        const std::vector<std::pair<bool, std::string>>& entries) {
  std::string s = "\n\t  ~~~ " + title + " menu ~~~\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    s += entries[i].first ? "\t* " : "\t  ";
    s += std::to_string(i) + ") " + entries[i].second + "\n";
  }
  return s + "\n" + PS1;
}

inline const std::string kMainMenu = Menu("main", {{false, "play a game!"},
                                                   {false, "settings"},
                                                   {false, "time trial statistics"},
                                                   {false, "after image statistics"},
                                                   {false, "your kana chart"},
                                                   {false, "your progress ->"},
                                                   {false, "learn new kana ->"}});

inline std::string SettingsMenu(bool art = false, bool infini = false, bool weight = false,
                                const std::string& face = "gothic") {
  return Menu("settings", {{art, "ascii art"},
                           {infini, "infini-practice"},
                           {weight, "weight-worst"},
                           {face != "gothic", "typeface: " + face},
                           {true, "back to main"}});
}

// The practice menu with the given sets, marked when enabled.
inline std::string PracticeMenu(bool advanced,
                                const std::vector<std::pair<bool, std::string>>& sets) {
  std::vector<std::pair<bool, std::string>> entries = {{false, "configure families ->"},
                                                       {false, "play time trial ->"},
                                                       {false, "play after image ->"},
                                                       {false, "review what is due ->"},
                                                       {false, "drill the look-alikes ->\n"},
                                                       {advanced, "use advanced cards"}};
  for (const auto& [marked, name] : sets) entries.push_back({marked, "enable ~ " + name + " ~"});
  entries.push_back({true, "back to main"});
  return Menu("play a game!", entries);
}

inline std::string StatsMenu(const std::vector<std::string>& sets) {
  std::vector<std::pair<bool, std::string>> entries = {{false, "for all sets ->"}};
  for (const std::string& name : sets) entries.push_back({false, "view " + name + " ->"});
  entries.push_back({true, "back to main"});
  return Menu("time trial statistics", entries);
}

inline const std::string kAfterImageMenu =
    Menu("after image statistics", {{false, "for all sets ->"}, {true, "back to main"}});

// What a game says when no set is switched on, and how to begin.
inline const std::string kNoSets =
    "You have not selected any sets!\n"
    "Switch one on in \"play a game!\", or learn a row at a time: \"learn new kana ->\".\n";

// The menu after a round saved with infini-practice on.
inline std::string InfiniMenu(bool misses) {
  std::vector<std::pair<bool, std::string>> entries = {{false, "next round ->"}};
  if (misses) entries.push_back({false, "retry the misses ->"});
  entries.push_back({true, "back to main"});
  return Menu("infini-practice", entries);
}

inline const std::string kNoSession =
    "When you've played a game, your last attempt will show up here.";

// The settings a first run writes.
inline const std::string kDefaults =
    "{\"advanced\":false,\"infini_practice\":false,\"weight_worst\":false,"
    "\"ascii_art\":0,\"enabled_sets\":null}";

// before + k + " seconds...\r" for k = 5 down to 2, then before + "1 second... \r".
inline std::string CountDown(const std::string& before) {
  std::string s;
  for (int k = 5; k >= 2; --k) s += before + std::to_string(k) + " seconds...\r";
  s += before + "1 second... \r";
  return s;
}

}  // namespace e2e

#endif  // TESTS_E2E_SCREENS_H_
