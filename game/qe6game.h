// The qe6 program: start-up, the menu tree, the main loop and the exit
// statuses, and the code enumerations every game record uses.

#ifndef GAME_QE6GAME_H_
#define GAME_QE6GAME_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orrel/orrel.h"
#include "qe6/qe6time.h"
#include "qe6/qe6types.h"

namespace qe6game {

// Code enumerations. DO NOT CHANGE THESE VALUES: they are stored in the
// statistics files.
inline constexpr int64_t APP_LANG_JAP = 0;
inline constexpr int64_t APP_LANG_KOR = 1;
inline constexpr int64_t APP_LANG_MAX = 2;
inline constexpr int64_t APP_SESS_CHAR = 0;
inline constexpr int64_t APP_SESS_WORD = 1;
inline constexpr int64_t APP_SESS_MAX = 2;
inline constexpr int64_t APP_GAME_TIME_TRIAL = 0;
inline constexpr int64_t APP_GAME_AFTER_IMAGE = 1;
inline constexpr int64_t APP_GAME_MAX = 2;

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
inline constexpr int64_t MENU_ID_MAX_PREDEFINED = 15;

// Exit statuses. DO NOT CHANGE THESE VALUES: scripts rely on them.
inline constexpr int EXIT_ERR_HOME_DIR = 1;
inline constexpr int EXIT_ERR_SAVE_GAME = 1;  // also: input ended after a failed save
inline constexpr int EXIT_ERR_SETS_QUERY = 2;
inline constexpr int EXIT_ERR_MAKE_STATS_FILES = 3;
inline constexpr int EXIT_ERR_CREATE_STATS_SET = 4;
inline constexpr int EXIT_ERR_STATS_FROM_FILE = 5;  // no path ends with it

// A status the program is to end with, passed up to the entry point.
using Exit = std::optional<int>;

// A uniform random source. Tests give a fixed one.
class Random {
 public:
  virtual ~Random() = default;
  // A number in [0, n); n > 0.
  virtual uint64_t Uniform(uint64_t n) = 0;
};

// Seeded differently on every run.
class SystemRandom : public Random {
 public:
  SystemRandom();
  ~SystemRandom() override;
  uint64_t Uniform(uint64_t n) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The signals that end the program (SIGINT, SIGTERM, SIGHUP), held while a
// finished game is saved so that closing the window cannot lose it.
class Signals {
 public:
  virtual ~Signals() = default;
  virtual void Hold() = 0;
  // Lets held signals go: one that arrived meanwhile ends the program now.
  virtual void Release() = 0;
};

class SystemSignals : public Signals {
 public:
  void Hold() override;
  void Release() override;
};

// Everything of the outside world the program touches.
struct World {
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  qe6::Clock* clock = nullptr;
  qe6::Sleeper* sleeper = nullptr;
  Random* random = nullptr;
  Signals* signals = nullptr;  // none: signals are never held
  // The rows of the terminal the output goes to; 0 when it is no terminal
  // or does not say. None: 0.
  std::function<int()> terminal_rows;
  std::optional<std::string> home;  // HOME; absent when unset
};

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
  orrel::OptionMenu OPTN_USE_ADVANCED;
  orrel::OptionMenu OPTN_ASCII_ART;
  orrel::OptionMenu OPTN_INFINI_PRACTICE;
  orrel::OptionMenu OPTN_WEIGHT_WORST;
  orrel::OptionMenu OPTION_STATS_TIME_TRIAL_VIEW_ALL;
  orrel::OptionMenu OPTION_STATS_AFTER_IMAGE_VIEW_ALL;

  int64_t MENU_ID_MAX_DYNAMIC = MENU_ID_MAX_PREDEFINED;
  std::map<int64_t, qe6::SetMetadata*> PRACTICE_SET_CALLBACKS;
  std::map<int64_t, qe6::SetMetadata*> STATISTICS_SET_CALLBACKS;

  // Owners of what start-up adds; nothing is removed during a run.
  std::vector<std::unique_ptr<orrel::OptionMenu>> set_entries;
  std::vector<std::unique_ptr<qe6::SetMetadata>> sets;
};

// Prepares a freshly made state: zero counts, empty maps, the version.
void init_application_state(qe6::ApplicationStateT& state);

// Cursor to the top-left corner, then erase the display: 7 bytes.
void clear_screen(std::ostream& out);

// Appends the session, its game (APP_GAME_TIME_TRIAL or
// APP_GAME_AFTER_IMAGE) and a time trial's answers to the statistics files,
// all or nothing, giving the session the next free id (after the newest of
// the file and `*last_session_id`, which becomes the saved id). Returns the
// status to end with (0 saved, EXIT_ERR_SAVE_GAME game or answers not
// written), or none when nothing could be saved from the session row on:
// the player is back in the menu then.
Exit save_statistics(qe6::ApplicationStateT& state, int64_t game, int64_t* last_session_id,
                     std::ostream& out, std::ostream& err);

// One run of the program.
class Program {
 public:
  explicit Program(const World& world);

  // Start-up, then the main loop; returns the exit status.
  int Run();

  // The steps of a run, in the order Run takes them.
  Exit StartUp();
  void PrintLastSessionSummary();
  Exit MainLoop();

  World world;
  orrel::Terminal terminal;
  qe6::ApplicationStateT state;
  MenuTree menus;
  std::unique_ptr<orrel::OptionMenuHandler> menu_handler;
  int64_t last_session_id = -1;
  bool save_failed = false;  // a game of this run could not be saved

 private:
  // The input has ended: the status to end with.
  int EndOfInput();
  // Acts on one chosen id; may change the menu to run next.
  Exit Dispatch(int64_t callback_event, int64_t* next_menu);
  // The deck of one game: the enabled sets' cards without the families
  // that are off, and with weight-worst the weighted draw of them (then
  // `*drawn`). None, having said why, when there is no card to play.
  std::optional<qe6::Deck> GameDeck(bool* drawn);
  // One game (APP_GAME_TIME_TRIAL or APP_GAME_AFTER_IMAGE): deck, session,
  // play, report and save.
  struct Round {
    bool saved = false;
    Exit status;
  };
  Round PlayRound(int64_t game);
  // "play time trial" or "play after image": one round, or with
  // infini-practice round after round until the player goes back to the
  // main menu.
  Exit PlayGame(int64_t game, int64_t* next_menu);
  // A set's "view" entry: the per-card totals of that set.
  Exit ViewSetStatistics(int64_t id);
  // "for all sets ->" of the time trial: the overview of every set.
  Exit ViewOverview();
};

}  // namespace qe6game

#endif  // GAME_QE6GAME_H_
